# The room as the rooms administration lists and edits it.
list(APPEND LAYER_SOURCES
  managed_room.cpp
  managed_room.h
)
