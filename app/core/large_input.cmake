# Large answers and frames read on a worker thread.
list(APPEND LAYER_SOURCES
  off_thread.cpp
  off_thread.h
)
