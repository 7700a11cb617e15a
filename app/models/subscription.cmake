# What the plan page reads beside the plan itself (periods, storage, the
# assistant's balance), and the account's hotels with their prices.
list(APPEND LAYER_SOURCES
  subscription.cpp
  subscription.h
)
