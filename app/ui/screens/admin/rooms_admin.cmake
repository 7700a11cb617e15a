# The rooms administration: the list of rooms, the room editor, a room's QR
# code and the printable QR cards.
list(APPEND LAYER_SOURCES
  qr_cards_page.cpp
  qr_cards_page.h
  room_edit_page.cpp
  room_edit_page.h
  rooms_manage_screen.cpp
  rooms_manage_screen.h
)
