# Downloads the user keeps, staged in a folder of our own until they are whole.
list(APPEND LAYER_SOURCES
  staged_file.cpp
  staged_file.h
)
