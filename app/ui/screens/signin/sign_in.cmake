# The sign-in screen and the password reset, with their fields.
list(APPEND LAYER_SOURCES
  auth_field.cpp
  auth_field.h
  login_screen.cpp
  login_screen.h
  password_reset.cpp
  password_reset.h
)
