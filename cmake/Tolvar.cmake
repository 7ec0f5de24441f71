# tolvar_subsystem(NAME <name> [DEPENDS <targets...>])
# Builds <name>/*.cpp into the static library tolvar_<name>, and <name>/web/*.cpp (the parts that need
# Qt WebEngine) into tolvar_<name>_web, so that everything without a browser stays testable without one.
# Sources are globbed: a new file needs no edit here.
function(tolvar_subsystem)
  cmake_parse_arguments(ARG "" "NAME" "DEPENDS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.(cpp|h|ui|qrc)$")
  if(srcs)
    add_library(tolvar_${ARG_NAME} STATIC ${srcs})
    target_include_directories(tolvar_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvar_${ARG_NAME} PUBLIC ${ARG_DEPENDS})
  else() # nothing written yet: dependents still link
    add_library(tolvar_${ARG_NAME} INTERFACE)
    target_include_directories(tolvar_${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(tolvar_${ARG_NAME} INTERFACE ${ARG_DEPENDS})
  endif()
  file(GLOB websrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/web/*.h)
  if(websrcs)
    add_library(tolvar_${ARG_NAME}_web STATIC ${websrcs})
    target_link_libraries(tolvar_${ARG_NAME}_web PUBLIC tolvar_${ARG_NAME} Qt6::WebEngineWidgets)
    if(TARGET tolvar_platform_web AND NOT ARG_NAME STREQUAL "platform")
      target_link_libraries(tolvar_${ARG_NAME}_web PUBLIC tolvar_platform_web)
    endif()
  endif()
endfunction()
