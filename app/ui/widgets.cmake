list(APPEND LAYER_SOURCES
  widgets/splash.cpp
  widgets/splash.h
)
