# The rooms overview, the room page and the reviews page, without their widgets.
list(APPEND LAYER_SOURCES
  reviews_screen_state.cpp
  reviews_screen_state.h
  room_page_state.cpp
  room_page_state.h
  rooms_screen_state.cpp
  rooms_screen_state.h
)
