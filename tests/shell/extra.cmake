# The archive on disc is burnt through the libburn parts, which the program loads late.
list(APPEND TEST_EXTRA_LIBS tolvar_store_media)
# The Outlook data file of the import's closing-word test (fetched by tests/store/fetch_pst_fixture.sh).
if(DEFINED ENV{TOLVAR_TEST_DATA_CACHE})
  set(shell_pst_cache "$ENV{TOLVAR_TEST_DATA_CACHE}")
else()
  set(shell_pst_cache "$ENV{HOME}/.cache/tolvar-test-data")
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/windowstays_guitest.cpp PROPERTIES
    COMPILE_DEFINITIONS "TOLVAR_PST_FIXTURES=\"${shell_pst_cache}/pst-extractor-1.12.0\"")
