# The rooms section: the grid of rooms, the room page it opens, and the
# reviews page.
list(APPEND LAYER_SOURCES
  reviews_screen.cpp
  reviews_screen.h
  room_page.cpp
  room_page.h
  rooms_screen.cpp
  rooms_screen.h
)
