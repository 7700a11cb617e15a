# What the banners above the home shell show, accepting changed terms, and
# the update check on request.
list(APPEND LAYER_SOURCES
  shell_banners_state.cpp
  shell_banners_state.h
)
