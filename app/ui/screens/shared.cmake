# What several sections' screens use: the follower that rewords a screen when
# the language changes, the words, icons and colours of requests' statuses
# and types, the frame of a section screen, and the rows of a settings card.
list(APPEND LAYER_SOURCES
  language_follower.cpp
  language_follower.h
  request_vocabulary.cpp
  request_vocabulary.h
  section_frame.cpp
  section_frame.h
  setting_rows.cpp
  setting_rows.h
)
