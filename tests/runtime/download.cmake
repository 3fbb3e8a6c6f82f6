# The download protocol: real curl.exe (in the test prefix's system folder) against an HTTPS
# server of the tests on the loopback address, which CTest fixtures start and stop on the host.
find_program(TAMRIX_PYTHON3 python3 REQUIRED)
set(download_server_dir "${CMAKE_BINARY_DIR}/download-server")
set(download_server_script "${CMAKE_CURRENT_LIST_DIR}/download_test_server.py")

# Tests that need the server: set_tests_properties(NAME PROPERTIES FIXTURES_REQUIRED download_server)
add_test(NAME download_server_start COMMAND ${TAMRIX_PYTHON3} ${download_server_script} start --dir ${download_server_dir})
set_tests_properties(download_server_start PROPERTIES FIXTURES_SETUP download_server TIMEOUT 120)
add_test(NAME download_server_stop COMMAND ${TAMRIX_PYTHON3} ${download_server_script} stop --dir ${download_server_dir})
set_tests_properties(download_server_stop PROPERTIES FIXTURES_CLEANUP download_server)

add_test(NAME download_sha256_fixtures
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_sha256_fixtures.sh ${CMAKE_BINARY_DIR}/download-sha256)
set_tests_properties(download_sha256_fixtures PROPERTIES FIXTURES_SETUP download_sha256_files TIMEOUT 300)

add_library(tamrix_download_test_oracle STATIC "${CMAKE_CURRENT_LIST_DIR}/sha256_oracle.cpp")
target_link_libraries(tamrix_download_test_oracle PUBLIC bcrypt)

tamrix_add_program(download_planted_curl SOURCES "${CMAKE_CURRENT_LIST_DIR}/planted_curl.cpp")

tamrix_add_test(download_setting_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/download_setting_test.cpp"
  LIBS tamrix_runtime_download LOCKS registry)
tamrix_add_test(download_sha256_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/file_sha256_test.cpp"
  LIBS tamrix_runtime_download tamrix_download_test_oracle)
set_tests_properties(download_sha256_tests PROPERTIES FIXTURES_REQUIRED download_sha256_files)
tamrix_add_test(download_loop_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/archive_download_test.cpp"
  LIBS tamrix_runtime tamrix_download_test_oracle DEPENDS download_planted_curl)
set_tests_properties(download_loop_tests PROPERTIES FIXTURES_REQUIRED download_server)
tamrix_add_test(download_runtime_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/download_runtime_test.cpp"
  LIBS tamrix_runtime tamrix_download_test_oracle LOCKS registry)
set_tests_properties(download_runtime_tests PROPERTIES FIXTURES_REQUIRED download_server)
# Download mode end to end, with the install tests' archives and the setup.exe stand-in.
if(TARGET tamrix_stand_in_setup)
  tamrix_add_test(download_install_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/download_install_test.cpp"
    LIBS tamrix_runtime tamrix_download_test_oracle LOCKS registry
    DEPENDS install_fixture_archives tamrix_stand_in_setup)
  set_tests_properties(download_install_tests PROPERTIES FIXTURES_REQUIRED download_server)
endif()
