# The live menu of a hotel with 1,000 dishes in 30 categories: the first
# frame after the menu's answer, and a keystroke in the search.
add_executable(bench_menu menu_bench.cpp)
target_link_libraries(bench_menu PRIVATE tavio_screens sample_hotel platform_fake benchmark::benchmark)
target_compile_definitions(bench_menu PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
