# The translations page: one item's name and description in every language.
list(APPEND LAYER_SOURCES
  translations_page.cpp
  translations_page.h
)
