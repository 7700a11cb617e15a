# The hotel's support tickets: the list, the form of a new ticket, and one
# ticket's conversation.
list(APPEND LAYER_SOURCES
  support_screen.cpp
  support_screen.h
)
