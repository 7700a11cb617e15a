# Desktop integration: the shell around the main window (tray, close to
# tray, focus, title bar, quit), window bounds, autostart and the launcher
# entry, and the self-updater with its signature check and update script.
list(APPEND LAYER_SOURCES
  desktop_shell.cpp
  desktop_shell.h
  signature.cpp
  signature.h
  startup_entries.cpp
  startup_entries.h
  update_script.cpp
  update_script.h
  updater.cpp
  updater.h
  window_bounds.cpp
  window_bounds.h
)

# The release publisher's Ed25519 public key (64 hex digits). Empty: this
# build accepts no release archive. Only a public key belongs here; builds for
# tests hand their own test key to the updater instead.
set(TAVIO_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key (hex) of the release publisher")
if(TAVIO_UPDATE_PUBLIC_KEY AND NOT TAVIO_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "TAVIO_UPDATE_PUBLIC_KEY must be 64 hex digits")
endif()
if(TAVIO_UPDATE_PUBLIC_KEY)
  set_source_files_properties(updater.cpp PROPERTIES
    COMPILE_DEFINITIONS "TAVIO_UPDATE_PUBLIC_KEY=\"${TAVIO_UPDATE_PUBLIC_KEY}\"")
endif()

# The shell tells the session about the window (AppState), and the updater
# checks signatures with OpenSSL. The library is created after this list is
# read, so the links are added once this folder is done.
cmake_language(DEFER CALL target_link_libraries tavio_core PUBLIC tavio_state PRIVATE OpenSSL::Crypto)
