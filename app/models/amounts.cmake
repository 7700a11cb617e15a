# Prices and amounts as forms type them and configuration operations send them.
list(APPEND LAYER_SOURCES
  amounts.cpp
  amounts.h
)
