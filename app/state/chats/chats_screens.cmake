# What the chat list and an open conversation show and do, without their
# widgets: the list's state, the conversation's state and its items.
list(APPEND LAYER_SOURCES
  chat_entries.cpp
  chat_entries.h
  chats_pane_state.cpp
  chats_pane_state.h
  conversation_state.cpp
  conversation_state.h
)
