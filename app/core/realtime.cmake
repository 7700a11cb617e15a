# The live links of the hub.
list(APPEND LAYER_SOURCES
  realtime.cpp
  realtime.h
  ws_socket.cpp
  ws_socket.h
)
