# The S/MIME code of the sending library, compiled into these unit tests themselves: the sanitizer build
# runs only unit tests, and the library is otherwise loaded by window and server tests alone.
add_library(tolvar_vist_smime STATIC ${PROJECT_SOURCE_DIR}/companion/vist/Smime.cpp ${PROJECT_SOURCE_DIR}/companion/vist/VistHost.cpp)
target_link_libraries(tolvar_vist_smime PUBLIC tolvar_transport)
target_compile_definitions(tolvar_vist_smime PRIVATE TOLVAR_VIST_VERSION="${PROJECT_VERSION}")
list(APPEND TEST_EXTRA_LIBS tolvar_vist_smime)
# The library asks the program for its values through an exported function: the test program exports it.
target_link_options(tolvar_vist_smime INTERFACE -rdynamic)
