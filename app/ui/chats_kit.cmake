# What the conversations add to the kit: the emoji picker and the text with
# links (with the reading direction of a text).
list(APPEND LAYER_SOURCES
  widgets/emoji_picker.cpp
  widgets/emoji_picker.h
  widgets/link_text.cpp
  widgets/link_text.h
)
