# Warm start of the launcher against a minimal program that only starts the application.
# Needs the launch tests' fixtures (packed launcher, runtime sets, application stand-in).
if(NOT TARGET tamrix_launch_fixtures)
  return()
endif()
# With the launcher's resources (manifest, icon) and window code, for its "--window" figure.
add_executable(bench_minimal_start WIN32 "${CMAKE_CURRENT_LIST_DIR}/launch/minimal_start.cpp"
  $<TARGET_OBJECTS:tamrix_resources>)
target_link_options(bench_minimal_start PRIVATE -municode)
target_link_libraries(bench_minimal_start PRIVATE tamrix_ui shell32)
add_executable(bench_warm_start "${CMAKE_CURRENT_LIST_DIR}/launch/warm_start.cpp"
  "${PROJECT_SOURCE_DIR}/tests/core/launch_fixture.cpp")
target_include_directories(bench_warm_start PRIVATE "${PROJECT_SOURCE_DIR}/tests/core")
target_link_libraries(bench_warm_start PRIVATE tamrix_test_support)
add_dependencies(bench_warm_start bench_minimal_start tamrix_launch_fixtures tamrix_stand_in_application
  tamrix_stand_in_prerequisites)
# Beside the test programs, where the fixtures are found; CTest does not run them.
set_target_properties(bench_minimal_start bench_warm_start PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
