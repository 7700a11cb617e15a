# The first in-app web page of a run: open to the first painted frame, and
# its memory (loads data/browser.so as the program does).
add_executable(bench_web_page web_page_bench.cpp)
target_link_libraries(bench_web_page PRIVATE tavio_screens)
target_compile_definitions(bench_web_page PRIVATE TAVIO_SOURCE_ASSETS_ROOT="${CMAKE_SOURCE_DIR}"
                                                  TAVIO_DATA_DIR="${TAVIO_DATA_DIR}")
if(TARGET browser)
  add_dependencies(bench_web_page browser)
endif()
