list(APPEND LAYER_SOURCES
  attachments.cpp
  attachments.h
)
