# The records of the platform, the lenient coercions, JSON and record times.
list(APPEND LAYER_SOURCES
  account.cpp
  account.h
  ascii.h
  coerce.cpp
  coerce.h
  json.cpp
  json.h
  time.cpp
  time.h
  work.cpp
  work.h
)
