# The statistics section's figures and the tips panel under them (the
# section's screen itself is built by the shell: shell.cmake).
list(APPEND LAYER_SOURCES
  stats_parts.cpp
  stats_parts.h
  tips_panel.cpp
  tips_panel.h
)
