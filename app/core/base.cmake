list(APPEND LAYER_SOURCES
  assets.cpp
  assets.h
  async.cpp
  async.h
)
