# The home shell with its navigation, and the scope it gives its sections.
list(APPEND LAYER_SOURCES
  home_shell.cpp
  home_shell.h
  shell_nav.cpp
  shell_nav.h
  shell_scope.cpp
  shell_scope.h
)
