# A list loaded page by page, shared by the screens that list what the
# server keeps (requests, orders and those after them).
list(APPEND LAYER_SOURCES
  paged_list.h
)
