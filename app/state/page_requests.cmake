# The requests of the pages that show what the server keeps, in the shapes
# they share (a load of an action's answer, a failure told, a record
# deleted), shared by the admin, hotel and menu states.
list(APPEND LAYER_SOURCES
  page_requests.cpp
  page_requests.h
)
