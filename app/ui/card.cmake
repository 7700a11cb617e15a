# A rounded card of a page that holds a column of rows.
list(APPEND LAYER_SOURCES
  widgets/card.cpp
  widgets/card.h
)
