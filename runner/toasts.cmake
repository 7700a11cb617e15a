# The pop-ups channel, the toast stack with its window and drawing, the bell
# and store updates.
list(APPEND LAYER_SOURCES
  bell.cpp
  bell.h
  popups_channel.cpp
  popups_channel.h
  store_update.cpp
  store_update.h
  toast.cpp
  toast.h
  toast_faces.cpp
  toast_faces.h
  toast_painter.cpp
  toast_painter.h
  toast_stack.cpp
  toast_stack.h
  toast_theme.h
  toast_window.cpp
  toast_window.h
)
