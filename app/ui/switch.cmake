# An on/off switch drawn in the theme's colours, the base of the controls
# that ask their owner (the switch among them) and the base of the rows
# that open something, with their accessible face.
list(APPEND LAYER_SOURCES
  widgets/asking_button.cpp
  widgets/asking_button.h
  widgets/switch.cpp
  widgets/switch.h
  widgets/tappable_row.cpp
  widgets/tappable_row.h
)
