# The owner's hotel settings: the page with its cards, the guest design card
# and the colour picker with the colour texts.
list(APPEND LAYER_SOURCES
  color_setting.cpp
  color_setting.h
  guest_design_card.cpp
  guest_design_card.h
  hotel_settings_screen.cpp
  hotel_settings_screen.h
)
