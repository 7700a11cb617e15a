# What assistive technology is told of the text inputs and time edits, and
# what it may set in them.
list(APPEND LAYER_SOURCES
  widgets/input_faces.cpp
  widgets/input_faces.h
)
