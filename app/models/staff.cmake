# A staff account of the hotel as the owner's staff page lists it.
list(APPEND LAYER_SOURCES
  staff_member.cpp
  staff_member.h
)
