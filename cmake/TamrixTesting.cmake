# tamrix_add_test(NAME SOURCES ... [LIBS ...] [TIMEOUT s] [LOCKS name...] [DEPENDS target...])
# Builds one GoogleTest program with the launcher's resources (manifest, icon 129) and runs it
# through Wine as one CTest test. TIMEOUT is the most seconds it may take: 60 unless given. A
# test that needs longer names about three to four times its passing time under a full parallel
# run, so that a loaded machine passes and a hung program ends soon. LOCKS names shared state of
# the Wine prefix that the test changes (for example "registry", "desktop"), so that CTest never
# runs two such tests at once.
# DEPENDS names programs (stand-ins, the launcher) that must be built before the test runs.
# Every such program fails when it ends in the middle of a test (tests/support's exit guard).
function(tamrix_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LOCKS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:tamrix_resources> $<TARGET_OBJECTS:tamrix_test_exit_guard>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} tamrix_test_support GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TAMRIX_BUILD_DIR=${CMAKE_BINARY_DIR};TAMRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # Every test starts from the prefix's registry as the tests expect it (tests/CMakeLists.txt).
  # Added at the end of the directory, so that a FIXTURES_REQUIRED set there later keeps it.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL set_property TEST [[${name}]] APPEND PROPERTY FIXTURES_REQUIRED clean_registry)")
endfunction()

# tamrix_add_program(NAME SOURCES ... [GUI] [OUTPUT_NAME name] [LIBS ...])
# Builds a helper program of the tests (a stand-in, a child process) with the launcher's
# resources into the tests folder of the build tree, where the tests find it; CTest does not run
# it. GUI makes a program of the windows subsystem (no console), as the programs it stands in for
# are; OUTPUT_NAME names its file when that must differ from NAME (a stand-in carries the name of
# the program it replaces, without ".exe"); LIBS are linked to it.
function(tamrix_add_program name)
  cmake_parse_arguments(P "GUI" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  if(P_GUI)
    add_executable(${name} WIN32 ${P_SOURCES} $<TARGET_OBJECTS:tamrix_resources>)
  else()
    add_executable(${name} ${P_SOURCES} $<TARGET_OBJECTS:tamrix_resources>)
  endif()
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_link_options(${name} PRIVATE -municode)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(P_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  endif()
endfunction()
