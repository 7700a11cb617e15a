# The chat list and conversation controllers.
list(APPEND LAYER_SOURCES
  chat_controller.cpp
  chat_controller.h
  chats_controller.cpp
  chats_controller.h
)
