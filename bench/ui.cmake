# The shared interface kit: a list and a grid of 10,000 cards built from
# records, scrolled page by page (one frame: scroll, lay out, paint).
add_executable(bench_ui ui_bench.cpp)
target_link_libraries(bench_ui PRIVATE tavio_kit benchmark::benchmark)
target_compile_definitions(bench_ui PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
