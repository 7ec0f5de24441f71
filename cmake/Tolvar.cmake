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
    tolvar_pch(tolvar_${ARG_NAME}_web lib_web)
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

# Precompiled headers: parsing the Qt and standard headers is a large part of each unit's compile time.
# One header is precompiled per kind of target and shared by every target of that kind (REUSE_FROM): a
# header of its own per target cost more to build (6-9 CPU s each) than its eight-file units saved. Only
# outside headers go in: a change to our own headers rebuilds no more than it did.
# GCC uses a shared header only where the macros the headers test are defined alike; the donor has the
# smallest set of Qt modules of its kind, and donor and users all get the flags that GMime adds to most
# targets (-D_LARGEFILE64_SOURCE -pthread). -Winvalid-pch warns of a header that is not used.
option(TOLVAR_PCH "Build with precompiled headers" OFF)
set(TOLVAR_PCH_HEADERS
    <algorithm> <atomic> <functional> <map> <memory> <mutex> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
    <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QLocale> <QMutex>
    <QApplication> <QWidget> <QDialog> <QAction> <QMenu> <QToolBar> <QLabel> <QLineEdit> <QPushButton>
    <QCheckBox> <QComboBox> <QVBoxLayout> <QHBoxLayout> <QTreeWidget> <QTreeView> <QHeaderView>
    <QListWidget>)
set(TOLVAR_PCH_TEST_HEADERS <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir> <QProcess>
    <QElapsedTimer> <QJsonDocument> <QJsonArray> <QJsonObject> <thread>)
set(TOLVAR_PCH_WEB_HEADERS <QWebEnginePage> <QWebEngineView>)

# tolvar_pch_donor(<kind> <libraries...>): the target whose precompiled header the targets of <kind>
# (lib, lib_web, test, test_web) reuse. It compiles one empty file.
function(tolvar_pch_donor kind)
  set(donor tolvar_pch_${kind})
  set(src ${CMAKE_BINARY_DIR}/pch/${kind}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// the shared precompiled header's own unit\n")
  add_library(${donor} OBJECT ${src})
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${donor} PRIVATE ${ARGN})
  target_compile_options(${donor} PRIVATE ${GMIME_CFLAGS_OTHER})
  set(headers ${TOLVAR_PCH_HEADERS})
  if(kind MATCHES "^test")
    list(APPEND headers ${TOLVAR_PCH_TEST_HEADERS})
    target_compile_options(${donor} PRIVATE ${TOLVAR_TEST_CODE_OPT})
  endif()
  if(kind MATCHES "web$")
    list(APPEND headers ${TOLVAR_PCH_WEB_HEADERS})
  endif()
  target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()
if(TOLVAR_PCH)
  tolvar_pch_donor(lib Qt6::Widgets Qt6::Network)
  tolvar_pch_donor(lib_web Qt6::Widgets Qt6::Network Qt6::WebEngineWidgets)
endif()

# tolvar_pch(<target> [<kind>]): <target> uses the shared precompiled header of <kind> (lib by default;
# lib_web, test, test_web).
function(tolvar_pch target)
  if(NOT TOLVAR_PCH)
    return()
  endif()
  set(kind lib)
  if(ARGC GREATER 1)
    set(kind ${ARGV1})
  endif()
  target_precompile_headers(${target} REUSE_FROM tolvar_pch_${kind})
  target_compile_options(${target} PRIVATE ${GMIME_CFLAGS_OTHER})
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
