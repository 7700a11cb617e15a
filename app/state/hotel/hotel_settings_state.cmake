# The owner's hotel settings without their widgets: the page's settings and
# saves, and the guest design card's theme and variables.
list(APPEND LAYER_SOURCES
  guest_design_state.cpp
  guest_design_state.h
  hotel_settings_state.cpp
  hotel_settings_state.h
)
