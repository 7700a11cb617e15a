# Kit pieces of the pages that edit and show longer texts: a multi-line input
# that grows with its text, the thin bar of a page that is loading, and a row
# of rating stars.
list(APPEND LAYER_SOURCES
  widgets/growing_text_edit.cpp
  widgets/growing_text_edit.h
  widgets/linear_progress.cpp
  widgets/linear_progress.h
)
