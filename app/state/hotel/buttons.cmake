# The guest page's buttons without their widgets: the standard buttons and
# icon keys, the buttons screen's rows, moves and operations, and the button
# editor's form and save.
list(APPEND LAYER_SOURCES
  button_edit_state.cpp
  button_edit_state.h
  buttons_screen_state.cpp
  buttons_screen_state.h
)
