# What several sections' screens use: the follower that rewords a screen when
# the language changes, and the rows of a settings card.
list(APPEND LAYER_SOURCES
  language_follower.cpp
  language_follower.h
  setting_rows.cpp
  setting_rows.h
)
