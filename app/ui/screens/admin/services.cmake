# The hotel's paid guest services: the list with its switches and sheets,
# and the service editor.
list(APPEND LAYER_SOURCES
  service_edit_page.cpp
  service_edit_page.h
  services_screen.cpp
  services_screen.h
)
