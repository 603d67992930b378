# Run by ctest as it starts (see SuiteTests.cmake): lists a test program's
# suites (or each suite's tests) and adds a test for each. Tests never open a
# message box, and SDL leaves signals alone. The session bus SDL asks for is
# one that is not there: with no address at all the D-Bus library would try
# to start a bus and keep a buffer of that attempt until exit, whose leak
# report, although suppressed, made the leak check read the symbols of every
# library at each exit of a program that started SDL.
function(corvane_list_suite_tests program working_dir each_test processors timeout cost changes)
  if(NOT EXISTS "${program}")
    add_test("${program}_NOT_BUILT" "${program}")
    return()
  endif()
  execute_process(COMMAND "${program}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}" TIMEOUT 60
    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # A program that cannot list its tests fails as a test of its own.
    add_test("${program}_LISTING" "${program}" --gtest_list_tests)
    return()
  endif()
  set(modifications SDL_NO_SIGNAL_HANDLERS=set:1 ${changes})
  # Each test carries its program's name as a label: ctest -L main_tests.
  get_filename_component(label "${program}" NAME)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot, unindented; its tests follow,
    # indented.
    set(name "")
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT each_test)
        set(name "${suite}")
        set(filter "${suite}.*")
      endif()
    elseif(each_test AND line MATCHES "^  ([A-Za-z0-9_/]+)( *#.*)?$")
      set(name "${suite}.${CMAKE_MATCH_1}")
      set(filter "${name}")
    endif()
    if(name)
      add_test("${name}" "${program}" "--gtest_filter=${filter}")
      set_tests_properties("${name}" PROPERTIES
        WORKING_DIRECTORY "${working_dir}"
        ENVIRONMENT "CORVANE_HEADLESS=1;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
        ENVIRONMENT_MODIFICATION "${modifications}"
        LABELS "${label}")
      if(processors)
        set_tests_properties("${name}" PROPERTIES PROCESSORS "${processors}")
      endif()
      if(timeout)
        set_tests_properties("${name}" PROPERTIES TIMEOUT "${timeout}")
      endif()
      if(cost)
        set_tests_properties("${name}" PROPERTIES COST "${cost}")
      endif()
    endif()
  endforeach()
endfunction()
