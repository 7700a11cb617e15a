# Widgets that change their size or content while work runs: the strip that
# slides open and closed, and the button that spins while its work runs.
list(APPEND LAYER_SOURCES
  widgets/animated_height.cpp
  widgets/animated_height.h
  widgets/busy_button.cpp
  widgets/busy_button.h
)
