list(APPEND LAYER_SOURCES
  format.cpp
  format.h
  hotel_time.cpp
  hotel_time.h
  l10n.cpp
  l10n.h
  languages.cpp
  toolkit_texts.cpp
)
