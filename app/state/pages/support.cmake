# The hotel's support tickets: the list, a new ticket, one ticket's
# conversation with its replies and rating.
list(APPEND LAYER_SOURCES
  support_state.cpp
  support_state.h
)
