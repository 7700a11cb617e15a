# The load of a screen that shows one answer at a time (no paging), shared by
# the screens that show what the server keeps (menu, rooms, settings pages).
list(APPEND LAYER_SOURCES
  one_shot_load.h
)
