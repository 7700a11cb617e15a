# The text catalogue and the languages.
list(APPEND LAYER_SOURCES
  catalog_read.h
  l10n.cpp
  l10n.h
  languages.cpp
  toolkit_texts.cpp
)
