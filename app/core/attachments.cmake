# Downloaded files made safe to open.
list(APPEND LAYER_SOURCES
  attachments.cpp
  attachments.h
)
