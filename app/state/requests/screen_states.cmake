# What each screen shows and does, without its widgets: one …ScreenState
# class per screen, read by the screen's view in ui/screens/.
list(APPEND LAYER_SOURCES
  requests_screen_state.cpp
  requests_screen_state.h
)
