# The requests section: the list of guest requests with its cards.
list(APPEND LAYER_SOURCES
  request_card.cpp
  request_card.h
  requests_screen.cpp
  requests_screen.h
)
