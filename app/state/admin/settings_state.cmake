# The settings section without its widgets: what it shows for a record, the
# signed-in devices, the notification switches and autostart.
list(APPEND LAYER_SOURCES
  settings_screen_state.cpp
  settings_screen_state.h
)
