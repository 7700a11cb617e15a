# Sums and products of the server's numbers that stop at the ends of the range.
list(APPEND LAYER_SOURCES
  saturating.h
)
