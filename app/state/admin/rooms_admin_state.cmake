# The rooms administration without its widgets: the list of rooms, the room
# editor, a room's QR code and the printable QR cards.
list(APPEND LAYER_SOURCES
  qr_cards_state.cpp
  qr_cards_state.h
  room_edit_state.cpp
  room_edit_state.h
  rooms_manage_state.cpp
  rooms_manage_state.h
)
