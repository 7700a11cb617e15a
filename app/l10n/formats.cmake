# How amounts, dates, times and room names are written, on the hotel's clock.
list(APPEND LAYER_SOURCES
  format.cpp
  format.h
  hotel_time.cpp
  hotel_time.h
)
