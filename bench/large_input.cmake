# A 50 MB answer and a 20 MB frame: the longest gap of the window thread
# while they are read, and the time until their records are in.
add_executable(bench_large_input large_input_bench.cpp)
target_link_libraries(bench_large_input PRIVATE tavio_core fake_platform benchmark::benchmark)
