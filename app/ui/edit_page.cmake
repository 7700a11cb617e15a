# The frame of the editing pages (the app bar with the save button, the
# progress of a save, the form, the guard of unsaved edits), and the back
# button a page under an app bar of its own shows only in a navigator.
list(APPEND LAYER_SOURCES
  widgets/edit_page.cpp
  widgets/edit_page.h
)
