# The session object and the parts behind it: the session's life, the hotel
# and the preferences, the live data and notifications.
list(APPEND LAYER_SOURCES
  app_state.cpp
  app_state.h
  auth_session.cpp
  auth_session.h
  hotel_prefs.cpp
  hotel_prefs.h
  live_data.cpp
  live_data.h
)
