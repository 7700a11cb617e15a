# The orders section: the list of room-service orders with its tiles, and the
# order page (dialog or page) that the list, the shell's routing and the room
# page open.
list(APPEND LAYER_SOURCES
  order_page.cpp
  order_page.h
  order_tile.cpp
  order_tile.h
  orders_screen.cpp
  orders_screen.h
)
