# The chats section's body in the home shell: list and conversation side by
# side, or one at a time when the window is narrow.
list(APPEND LAYER_SOURCES
  chats_body.cpp
  chats_body.h
)
