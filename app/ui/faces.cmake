# What assistive technology is told of every control, the kit's and Qt's
# own, and what acts from its door and from the keys: the one factory of
# faces, Qt's faces wrapped, and the guard of the keys.
list(APPEND LAYER_SOURCES
  widgets/faces.cpp
  widgets/faces.h
  widgets/kit_faces.h
  widgets/qt_faces.cpp
)
