list(APPEND LAYER_SOURCES
  app_host.cpp
  app_host.h
  main_window.cpp
  main_window.h
  placement.cpp
  placement.h
  runner_main.cpp
  runner_main.h
  single_instance.cpp
  single_instance.h
)
