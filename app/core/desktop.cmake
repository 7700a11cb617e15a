# Desktop integration: the shell around the main window (tray, close to
# tray, focus, title bar, quit), window bounds, autostart and the launcher
# entry.
list(APPEND LAYER_SOURCES
  desktop_shell.cpp
  desktop_shell.h
  startup_entries.cpp
  startup_entries.h
  window_bounds.cpp
  window_bounds.h
)

# The shell tells the session about the window (AppState). The library is
# created after this list is read, so the link is added once this folder is done.
cmake_language(DEFER CALL target_link_libraries tavio_core PUBLIC tavio_state)
