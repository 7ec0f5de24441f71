# The archive on disc is burnt through the libburn parts, which the program loads late.
list(APPEND TEST_EXTRA_LIBS tolvar_store_media)
