# The buttons of the hotel's guest page as the buttons screen lists them.
list(APPEND LAYER_SOURCES
  room_button.cpp
  room_button.h
)
