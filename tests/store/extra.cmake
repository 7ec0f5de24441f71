# The recorder tests burn and read image files through the libburn parts, which the program loads late.
list(APPEND TEST_EXTRA_LIBS tolvar_store_media)
# The Outlook data files of the import tests, fetched by tests/store/fetch_pst_fixture.sh into a cache
# outside the repository (same rule as the script).
if(DEFINED ENV{TOLVAR_TEST_DATA_CACHE})
  set(pst_cache "$ENV{TOLVAR_TEST_DATA_CACHE}")
else()
  set(pst_cache "$ENV{HOME}/.cache/tolvar-test-data")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/outlookimport_guitest.cpp ${CMAKE_CURRENT_LIST_DIR}/outlookreader_test.cpp PROPERTIES
    COMPILE_DEFINITIONS "TOLVAR_PST_FIXTURES=\"${pst_cache}/pst-extractor-1.12.0\"")
