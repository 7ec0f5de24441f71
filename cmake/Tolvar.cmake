# tolvar_subsystem(NAME <name> [DEPENDS <targets...>] [AREAS <sub folders...>] [ALL_AREAS] [EXCLUDE <sub folders...>])
# Builds <name>/*.cpp into the static library tolvar_<name>, and <name>/web/*.cpp (the parts that need
# Qt WebEngine) into tolvar_<name>_web, so that everything without a browser stays testable without one.
# <name>/media/*.cpp (parts on libraries loaded late: sound, speech, CD burning; see platform/LateParts.h)
# go into the object library tolvar_<name>_media, which the subsystem links to those libraries.
# Each area sub folder (<name>/<area>/, <name>/<area>/web/, <name>/<area>/media/) adds its files to the
# same libraries. ALL_AREAS takes every sub folder (but web/, media/ and those under EXCLUDE) as an area,
# so that a new area needs no edit either. Sources are globbed: a new file needs no edit here.
function(tolvar_subsystem)
  cmake_parse_arguments(ARG "ALL_AREAS" "NAME" "DEPENDS;AREAS;EXCLUDE" ${ARGN})
  if(ARG_ALL_AREAS)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
      get_filename_component(area ${child} NAME)
      if(IS_DIRECTORY ${child} AND NOT area STREQUAL "web" AND NOT area STREQUAL "media" AND NOT area IN_LIST ARG_EXCLUDE)
        list(APPEND ARG_AREAS ${area})
      endif()
    endforeach()
  endif()
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(webglobs ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/*.h)
  set(mediaglobs ${CMAKE_CURRENT_SOURCE_DIR}/media/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/media/*.h)
  foreach(area ${ARG_AREAS})
    set(a ${CMAKE_CURRENT_SOURCE_DIR}/${area})
    list(APPEND globs ${a}/*.cpp ${a}/*.h ${a}/*.ui ${a}/*.qrc)
    list(APPEND webglobs ${a}/web/*.cpp ${a}/web/*.h)
    list(APPEND mediaglobs ${a}/media/*.cpp ${a}/media/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  if(srcs)
    add_library(tolvar_${ARG_NAME} STATIC ${srcs})
    target_include_directories(tolvar_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvar_${ARG_NAME} PUBLIC ${ARG_DEPENDS})
    tolvar_pch(tolvar_${ARG_NAME})
    tolvar_unity(tolvar_${ARG_NAME})
  else() # nothing written yet: dependents still link
    add_library(tolvar_${ARG_NAME} INTERFACE)
    target_include_directories(tolvar_${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvar_${ARG_NAME} INTERFACE ${ARG_DEPENDS})
  endif()
  file(GLOB websrcs CONFIGURE_DEPENDS ${webglobs})
  if(websrcs)
    add_library(tolvar_${ARG_NAME}_web STATIC ${websrcs})
    target_link_libraries(tolvar_${ARG_NAME}_web PUBLIC tolvar_${ARG_NAME} Qt6::WebEngineWidgets)
    tolvar_pch(tolvar_${ARG_NAME}_web)
    tolvar_unity(tolvar_${ARG_NAME}_web)
    if(TARGET tolvar_platform_web AND NOT ARG_NAME STREQUAL "platform")
      target_link_libraries(tolvar_${ARG_NAME}_web PUBLIC tolvar_platform_web)
    endif()
  endif()
  file(GLOB mediasrcs CONFIGURE_DEPENDS ${mediaglobs})
  if(mediasrcs)
    # Objects, not an archive: a test program linking them gets every part's registration.
    add_library(tolvar_${ARG_NAME}_media OBJECT ${mediasrcs})
    target_link_libraries(tolvar_${ARG_NAME}_media PUBLIC tolvar_${ARG_NAME})
    tolvar_unity(tolvar_${ARG_NAME}_media)
  endif()
endfunction()

# Precompiled headers: parsing the Qt and standard headers is most of a file's compile time, so each
# library and each test program with several files parses them once. Only outside headers go in: a
# change to our own headers rebuilds no more than it did.
option(TOLVAR_PCH "Build with precompiled headers" OFF)
set(TOLVAR_PCH_HEADERS
    <algorithm> <atomic> <functional> <map> <memory> <mutex> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QApplication> <QWidget> <QDialog>
    <QLabel> <QLineEdit> <QPushButton> <QVBoxLayout> <QHBoxLayout> <QTreeWidget>)
function(tolvar_pch target)
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs n)
  if(TOLVAR_PCH AND n GREATER 2)
    target_precompile_headers(${target} PRIVATE ${TOLVAR_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# Unity builds: parsing the Qt, GMime and standard headers is most of each file's compile time, so the
# test command compiles a few files of one folder at a time as one unit. Off by default: a developer's
# edit then rebuilds one file, not its batch. Files of one folder share a unit, so names local to a file
# (anonymous namespaces, statics, macros) must be distinct within its folder; a file that cannot share
# sets the source property SKIP_UNITY_BUILD_INCLUSION.
option(TOLVAR_UNITY "Compile the files of a folder in batches (unity build)" OFF)
set(TOLVAR_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
function(tolvar_unity target)
  if(NOT TOLVAR_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  list(LENGTH srcs n)
  if(n LESS 2)
    return()
  endif()
  # Batches never cross a folder, so a new file can only collide with its neighbours.
  foreach(src ${srcs})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(dir ${abs} DIRECTORY)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${TOLVAR_UNITY_BATCH}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP "${key}_${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # In a unit every file but the first counts as a header to GCC, which then warns about each test fixture
  # kept in an anonymous namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()
