# The statistics section without its widgets: the period's figures and the
# server's tips.
list(APPEND LAYER_SOURCES
  stats_screen_state.cpp
  stats_screen_state.h
)
