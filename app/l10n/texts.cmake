# The text catalogue and the languages.
list(APPEND LAYER_SOURCES
  l10n.cpp
  l10n.h
  languages.cpp
  toolkit_texts.cpp
)
