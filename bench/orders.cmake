# The orders section with 2,000 orders listed in three columns: frames while
# scrolled page by page, and a burst of 200 orders ticks from the data feed
# (longest event-loop turn, and the reloads the server sees).
add_executable(bench_orders orders_bench.cpp)
target_link_libraries(bench_orders PRIVATE tavio_screens sample_hotel platform_fake benchmark::benchmark)
target_compile_definitions(bench_orders PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
