# Motion of the kit that runs on the injected clock.
list(APPEND LAYER_SOURCES
  widgets/tween.cpp
  widgets/tween.h
)
