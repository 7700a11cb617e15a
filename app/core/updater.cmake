# The installation and its launcher entry, and the self-updater with its
# signature check and update script.
list(APPEND LAYER_SOURCES
  installation.cpp
  installation.h
  signature.cpp
  signature.h
  update_script.cpp
  update_script.h
  updater.cpp
  updater.h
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
