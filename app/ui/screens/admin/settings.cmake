# The settings section: the account, the signed-in devices, notifications,
# autostart and the program's version.
list(APPEND LAYER_SOURCES
  settings_screen.cpp
  settings_screen.h
)
