# A burst of 1,000 row pushes and 1,000 guest messages into a running session
# with a conversation of 5,000 messages open, over web sockets to the sample
# hotel: time of the burst, and the counters requests and feed runs it costs.
add_executable(bench_live live_bench.cpp)
target_link_libraries(bench_live PRIVATE tavio_state sample_hotel platform_fake benchmark::benchmark)
