# The server client and the configuration operations over it.
list(APPEND LAYER_SOURCES
  api.cpp
  api.h
  cabinet.cpp
  cabinet.h
)
