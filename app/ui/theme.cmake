# The theme (colours, fonts, the style sheet) and the icons.
list(APPEND LAYER_SOURCES
  icons.cpp
  icons.h
  theme.cpp
  theme.h
  theme_style.cpp
  theme_style.h
)
