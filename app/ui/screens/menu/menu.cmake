# The room-service menu: the live menu staff on duty switch and price, the
# menu editor, and the dish and drink editor.
list(APPEND LAYER_SOURCES
  menu_editor_screen.cpp
  menu_editor_screen.h
  menu_item_edit_page.cpp
  menu_item_edit_page.h
  menu_parts.cpp
  menu_parts.h
  menu_screen.cpp
  menu_screen.h
)
