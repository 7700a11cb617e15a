# The hotel's paid guest services as the services list reads them.
list(APPEND LAYER_SOURCES
  hotel_service.cpp
  hotel_service.h
)
