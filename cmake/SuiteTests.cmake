# corvane_add_suite_tests(<target> [EACH_TEST] [PROCESSORS <n>] [TIMEOUT <seconds>] [COST <n>]
#                         [ENVIRONMENT_MODIFICATION <var=op:value>...])
# Registers one CTest test per GoogleTest suite of a test program, listed
# from the program when ctest starts. A suite runs in one process, so its
# tests share what the suite sets up once (a loaded game, the ship types)
# instead of paying for it in a process of their own each. EACH_TEST
# registers every test on its own instead, for programs whose tests share
# nothing (each runs the program anew): they then spread over ctest's jobs.
# PROCESSORS tells ctest how many of its job slots each test takes; TIMEOUT
# replaces ctest's default time-out for them. COST is ctest's guess of a
# test's length before it has timed a run (a fresh build): the costlier start
# first, so that the longest tests do not run last on their own.
# ENVIRONMENT_MODIFICATION changes the tests' environment as ctest's test
# property of that name does.
set(CORVANE_LIST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ListSuiteTests.cmake)

function(corvane_add_suite_tests target)
  cmake_parse_arguments(ARG "EACH_TEST" "PROCESSORS;TIMEOUT;COST" "ENVIRONMENT_MODIFICATION" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${CORVANE_LIST_SUITES_SCRIPT}]==])
corvane_list_suite_tests([==[$<TARGET_FILE:${target}>]==] [==[${PROJECT_SOURCE_DIR}]==] [==[${ARG_EACH_TEST}]==] [==[${ARG_PROCESSORS}]==] [==[${ARG_TIMEOUT}]==] [==[${ARG_COST}]==] [==[${ARG_ENVIRONMENT_MODIFICATION}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
