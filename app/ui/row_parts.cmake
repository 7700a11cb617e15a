# The parts of a pressable row in a section page's list: the title over a
# muted text, and the highlight under the pointer.
list(APPEND LAYER_SOURCES
  widgets/row_parts.cpp
  widgets/row_parts.h
)
