list(APPEND LAYER_SOURCES
  realtime.cpp
  realtime.h
)
