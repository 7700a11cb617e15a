# The text catalogue at its realistic size: loading 36 languages of ~1,500
# texts each, and lookups.
add_executable(bench_l10n l10n_bench.cpp)
target_link_libraries(bench_l10n PRIVATE tavio_l10n benchmark::benchmark)
target_compile_definitions(bench_l10n PRIVATE TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
