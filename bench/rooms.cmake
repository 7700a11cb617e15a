# The rooms overview of a hotel with 1,000 rooms in 10 buildings: a keystroke
# in the search with the frame after it.
add_executable(bench_rooms rooms_bench.cpp)
target_link_libraries(bench_rooms PRIVATE tavio_screens sample_hotel platform_fake benchmark::benchmark)
target_compile_definitions(bench_rooms PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
