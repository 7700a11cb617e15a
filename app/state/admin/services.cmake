# The hotel's paid guest services without their widgets: the list with its
# switches and deletion, and the editor's form and save.
list(APPEND LAYER_SOURCES
  service_edit_state.cpp
  service_edit_state.h
  services_screen_state.cpp
  services_screen_state.h
)
