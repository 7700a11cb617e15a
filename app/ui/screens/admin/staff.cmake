# The owner's page of staff accounts.
list(APPEND LAYER_SOURCES
  staff_screen.cpp
  staff_screen.h
)
