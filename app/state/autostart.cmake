# What the desktop layer gives the settings section to start the program with
# the system.
list(APPEND LAYER_SOURCES
  autostart_control.h
)
