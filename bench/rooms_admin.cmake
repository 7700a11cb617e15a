# The rooms administration of a hotel with 1,000 rooms in 10 buildings: the
# first frame after the list's answer, and a keystroke in the search.
add_executable(bench_rooms_admin rooms_admin_bench.cpp)
target_link_libraries(bench_rooms_admin PRIVATE tavio_screens sample_hotel platform_fake benchmark::benchmark)
target_compile_definitions(bench_rooms_admin PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
