# Optimistic changes with one change on its way per target, shared by the
# screens that let staff change what the server keeps.
list(APPEND LAYER_SOURCES
  optimistic_changes.h
)
