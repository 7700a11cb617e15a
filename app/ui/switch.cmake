# An on/off switch drawn in the theme's colours.
list(APPEND LAYER_SOURCES
  widgets/switch.cpp
  widgets/switch.h
)
