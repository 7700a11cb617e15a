# A screen state's failures as error snacks over its screen.
list(APPEND LAYER_SOURCES
  widgets/snack_failures.h
)
