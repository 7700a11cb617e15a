# The records of the menu editor's answer and the option groups of a dish or
# drink, written back as the server reads them.
list(APPEND LAYER_SOURCES
  menu_editor.cpp
  menu_editor.h
)
