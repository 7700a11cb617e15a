# Pop-ups (menus, the emoji picker) as parts of the control that opens
# them, to assistive technology.
list(APPEND LAYER_SOURCES
  widgets/popup_button.cpp
  widgets/popup_button.h
)
