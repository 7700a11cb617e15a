# The statistics section: its screen, its figures and the tips panel under
# them.
list(APPEND LAYER_SOURCES
  stats_parts.cpp
  stats_parts.h
  stats_screen.cpp
  stats_screen.h
  tips_panel.cpp
  tips_panel.h
)
