# tolvar_subsystem(NAME <name> [DEPENDS <targets...>] [AREAS <sub folders...>] [ALL_AREAS] [EXCLUDE <sub folders...>])
# Builds <name>/*.cpp into the static library tolvar_<name>, and <name>/web/*.cpp (the parts that need
# Qt WebEngine) into tolvar_<name>_web, so that everything without a browser stays testable without one.
# Each area sub folder (<name>/<area>/, <name>/<area>/web/) adds its files to the same two libraries.
# ALL_AREAS takes every sub folder (but web/ and those under EXCLUDE) as an area, so that a new area needs no
# edit either. Sources are globbed: a new file needs no edit here.
function(tolvar_subsystem)
  cmake_parse_arguments(ARG "ALL_AREAS" "NAME" "DEPENDS;AREAS;EXCLUDE" ${ARGN})
  if(ARG_ALL_AREAS)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
      get_filename_component(area ${child} NAME)
      if(IS_DIRECTORY ${child} AND NOT area STREQUAL "web" AND NOT area IN_LIST ARG_EXCLUDE)
        list(APPEND ARG_AREAS ${area})
      endif()
    endforeach()
  endif()
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(webglobs ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/*.h)
  foreach(area ${ARG_AREAS})
    set(a ${CMAKE_CURRENT_SOURCE_DIR}/${area})
    list(APPEND globs ${a}/*.cpp ${a}/*.h ${a}/*.ui ${a}/*.qrc)
    list(APPEND webglobs ${a}/web/*.cpp ${a}/web/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  if(srcs)
    add_library(tolvar_${ARG_NAME} STATIC ${srcs})
    target_include_directories(tolvar_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvar_${ARG_NAME} PUBLIC ${ARG_DEPENDS})
    tolvar_pch(tolvar_${ARG_NAME})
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
    if(TARGET tolvar_platform_web AND NOT ARG_NAME STREQUAL "platform")
      target_link_libraries(tolvar_${ARG_NAME}_web PUBLIC tolvar_platform_web)
    endif()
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
