# The translations page's state: one item's name and description in every
# language of the application but the hotel's own.
list(APPEND LAYER_SOURCES
  translations_page_state.cpp
  translations_page_state.h
)
