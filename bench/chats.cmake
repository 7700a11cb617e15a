# The chats section: a conversation of 5,000 messages paged to its top 50 at
# a time (first frame, every prepend, scroll frames), and a list of 1,000
# chats (first frame, scroll frames, search keystrokes).
add_executable(bench_chats chats_bench.cpp)
target_link_libraries(bench_chats PRIVATE tavio_screens sample_hotel platform_fake benchmark::benchmark)
target_compile_definitions(bench_chats PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}")
