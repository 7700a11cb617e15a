# What assistive technology is told of Qt's own controls (drop-downs, the
# buttons inside text fields, progress bars), names that say which one, and
# the search field that holds such buttons.
list(APPEND LAYER_SOURCES
  widgets/control_faces.cpp
  widgets/control_faces.h
  widgets/search_field.cpp
  widgets/search_field.h
)
