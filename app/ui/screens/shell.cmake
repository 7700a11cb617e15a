# Sign-in, password reset and the home shell with its navigation, and the
# section screens the shell builds.
list(APPEND LAYER_SOURCES
  auth_field.cpp
  auth_field.h
  chats_body.cpp
  chats_body.h
  home_shell.cpp
  home_shell.h
  language_follower.cpp
  language_follower.h
  login_screen.cpp
  login_screen.h
  menu_screen.cpp
  menu_screen.h
  password_reset.cpp
  password_reset.h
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
