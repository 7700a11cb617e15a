# A row of a settings card that does something or opens a page.
list(APPEND LAYER_SOURCES
  widgets/item_row.cpp
  widgets/item_row.h
)
