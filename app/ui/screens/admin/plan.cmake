# The subscription plan page, the account's hotels with the group payment,
# and the small dialog of text fields they share.
list(APPEND LAYER_SOURCES
  form_dialog.cpp
  form_dialog.h
  objects_screen.cpp
  objects_screen.h
  plan_screen.cpp
  plan_screen.h
  subscription_parts.cpp
  subscription_parts.h
)
