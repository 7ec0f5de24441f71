# The recorder tests burn and read image files through the libburn parts, which the program loads late.
list(APPEND TEST_EXTRA_LIBS tolvar_store_media)
