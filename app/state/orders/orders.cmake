# The orders section and the order page, without their widgets.
list(APPEND LAYER_SOURCES
  order_view_state.cpp
  order_view_state.h
  orders_screen_state.cpp
  orders_screen_state.h
)
