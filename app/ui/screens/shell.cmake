# The home shell with its navigation, and the section screens it builds.
list(APPEND LAYER_SOURCES
  chats_body.cpp
  chats_body.h
  home_shell.cpp
  home_shell.h
  menu_screen.cpp
  menu_screen.h
  plan_screen.cpp
  plan_screen.h
  section_placeholder.cpp
  section_placeholder.h
  settings_screen.cpp
  settings_screen.h
  shell_nav.cpp
  shell_nav.h
  stats_screen.cpp
  stats_screen.h
)
