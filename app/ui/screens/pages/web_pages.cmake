# Pages of the web inside the program: the in-app web page and the checkout
# that pays through it.
list(APPEND LAYER_SOURCES
  in_app_web_page.cpp
  in_app_web_page.h
  payment.cpp
  payment.h
)
# The download page offered when the embedded browser's library is missing.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/in_app_web_page.cpp PROPERTIES
  COMPILE_DEFINITIONS "TAVIO_BROWSER_DOWNLOAD_URL=\"${TAVIO_BROWSER_DOWNLOAD_URL}\"")
