# The owner's staff accounts without their widgets.
list(APPEND LAYER_SOURCES
  staff_screen_state.cpp
  staff_screen_state.h
)
# Where the messenger's public links start: a bot's link is this followed by
# its user name.
set(TAVIO_MESSENGER_LINK_BASE "https://t.me/" CACHE STRING "Start of the messenger's public links to a user name")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/staff_screen_state.cpp PROPERTIES
  COMPILE_DEFINITIONS "TAVIO_MESSENGER_LINK_BASE=\"${TAVIO_MESSENGER_LINK_BASE}\"")
