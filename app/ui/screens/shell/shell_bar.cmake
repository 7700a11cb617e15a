# What stands around the home shell's sections: the banners (plan access,
# changed terms, lost connection, update), the account button with its menu,
# the hotel switcher and the shell's start-up hook; the update banner also
# stands on the sign-in screen, and the update check button in the settings.
list(APPEND LAYER_SOURCES
  account_menu.cpp
  account_menu.h
  banner_surface.cpp
  banner_surface.h
  object_switcher.cpp
  object_switcher.h
  push_health.cpp
  push_health.h
  shell_banners.cpp
  shell_banners.h
  update_banner.cpp
  update_banner.h
  update_check_button.cpp
  update_check_button.h
)
