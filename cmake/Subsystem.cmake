# corvane_subsystem(<name> [SUBDIRS dir...] [DEPS target...])
# One static library per subsystem folder, made of every .cpp file in the
# folder and in the listed subfolders. Dependencies point only downwards.
function(corvane_subsystem name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} STATIC ${sources})
  # The tsan flavour builds a library only when a concurrency test needs it.
  if(CORVANE_FLAVOUR STREQUAL "tsan")
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY CORVANE_SUBSYSTEMS ${name})
endfunction()
