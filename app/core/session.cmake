list(APPEND LAYER_SOURCES
  attachments.cpp
  attachments.h
  hotel_time.cpp
  hotel_time.h
  links.cpp
  links.h
)
