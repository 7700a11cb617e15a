# Decoding the largest answers into records: a 5,000-message conversation and
# a list of 1,000 chats.
add_executable(bench_models models_bench.cpp)
target_link_libraries(bench_models PRIVATE tavio_models benchmark::benchmark)
