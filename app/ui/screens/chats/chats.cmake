# The chats section: the chat list with its rows, and an open conversation
# (its header, messages, bubbles and reply box) in the pane or on a page.
list(APPEND LAYER_SOURCES
  chat_bubble.cpp
  chat_bubble.h
  chat_composer.cpp
  chat_composer.h
  chat_message_list.cpp
  chat_message_list.h
  chat_tile.cpp
  chat_tile.h
  chat_view.cpp
  chat_view.h
  chats_pane.cpp
  chats_pane.h
)
