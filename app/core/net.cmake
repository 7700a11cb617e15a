list(APPEND LAYER_SOURCES
  api.cpp
  api.h
  cabinet.cpp
  cabinet.h
)
