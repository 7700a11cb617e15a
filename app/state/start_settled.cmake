# Work that waits until the start of the run has settled.
list(APPEND LAYER_SOURCES
  start_settled.cpp
  start_settled.h
)
