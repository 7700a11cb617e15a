# A dialog opened and closed over a page of rows, small and large, with and
# without assistive technology listening.
add_executable(bench_frames frames_bench.cpp)
target_link_libraries(bench_frames PRIVATE tavio_kit benchmark::benchmark)
target_compile_definitions(bench_frames PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
