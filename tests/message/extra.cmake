# The speech tests use the system engine, which the program loads late.
list(APPEND TEST_EXTRA_LIBS tolvar_message_media)
