# The room-service menu without its widgets: the live menu staff on duty
# switch and price, and the menu editor, and what the two do alike.
list(APPEND LAYER_SOURCES
  menu_changes.cpp
  menu_changes.h
  menu_screen_state.cpp
  menu_screen_state.h
)
list(APPEND LAYER_SOURCES
  menu_editor_state.cpp
  menu_editor_state.h
  menu_item_edit_state.cpp
  menu_item_edit_state.h
)
