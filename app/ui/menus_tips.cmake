# Menu items in a colour of their own, and tooltips above their button.
list(APPEND LAYER_SOURCES
  widgets/menu_items.cpp
  widgets/menu_items.h
  widgets/tooltips.cpp
  widgets/tooltips.h
)
