# The live links of the hub.
list(APPEND LAYER_SOURCES
  realtime.cpp
  realtime.h
)
