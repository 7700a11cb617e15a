# A labelled one-line text field with a length limit and its counter.
list(APPEND LAYER_SOURCES
  widgets/text_field.cpp
  widgets/text_field.h
)
