# The subscription plan page and the account's hotels with their group
# payment, without their widgets.
list(APPEND LAYER_SOURCES
  objects_screen_state.cpp
  objects_screen_state.h
  plan_screen_state.cpp
  plan_screen_state.h
)
