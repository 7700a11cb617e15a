# The preferences, their file and the settings over them, and the token store.
list(APPEND LAYER_SOURCES
  app_settings.cpp
  app_settings.h
  prefs_boot.cpp
  prefs_boot.h
  prefs_store.cpp
  prefs_store.h
  token_store.cpp
  token_store.h
)
