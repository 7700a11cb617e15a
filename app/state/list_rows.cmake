# What the rows of a list screen follow (a search, a tab), shared by the
# screens that search and group their lists (rooms, menu).
list(APPEND LAYER_SOURCES
  list_rows.h
)
