# Desktop notifications: the pop-ups channel to the program, keep-awake,
# the notifier with its open requests, and the (absent) push service.
list(APPEND LAYER_SOURCES
  desktop_popups.cpp
  desktop_popups.h
  keep_awake.cpp
  keep_awake.h
  local_notifier.cpp
  local_notifier.h
  push.cpp
  push.h
  time_limit.h
)
