# The session object.
list(APPEND LAYER_SOURCES
  app_state.cpp
  app_state.h
)
