# The guest page's buttons: the buttons screen with its rows, sheets and
# dialogs, and the button editor.
list(APPEND LAYER_SOURCES
  button_edit_page.cpp
  button_edit_page.h
  buttons_screen.cpp
  buttons_screen.h
)
