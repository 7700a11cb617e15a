# The sign-in screen and the password reset, with their fields, and the
# follower that rewords a screen when the language changes.
list(APPEND LAYER_SOURCES
  auth_field.cpp
  auth_field.h
  language_follower.cpp
  language_follower.h
  login_screen.cpp
  login_screen.h
  password_reset.cpp
  password_reset.h
)
