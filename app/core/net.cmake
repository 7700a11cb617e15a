list(APPEND LAYER_SOURCES
  api.cpp
  api.h
  api_exception.h
  cabinet.cpp
  cabinet.h
  files.cpp
  files.h
  upload_file.h
)
