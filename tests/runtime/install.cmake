# Install steps of the embedded and installer-driven runtimes, the prerequisites installer and
# the start of the application, run against real archives, the stand-in programs and the
# registry of the test prefix. Archives are made at build time; payloads by the tests.
if(NOT TARGET tamrix_runtime)
  return()
endif()
include("${PROJECT_SOURCE_DIR}/cmake/Payload.cmake")

set(install_fixtures "${CMAKE_BINARY_DIR}/tests/fixtures/install")
set(install_sources "${CMAKE_BINARY_DIR}/fixture_sources/install")

# Archive contents, written at configure time: each set leaves a file of its own in the root.
function(_install_fixture_file relative text)
  file(WRITE "${install_sources}/${relative}" "${text}")
endfunction()
_install_fixture_file(set_a/bin/win64/a.txt "set a\n")
_install_fixture_file(set_b/data/b.txt "set b\n")
_install_fixture_file(set_c/c.txt "set c\n")
_install_fixture_file(ext_win64/ext/win64.txt "ext win64\n")
_install_fixture_file(ext_cad_win64/ext/cad.txt "ext cad\n")
_install_fixture_file(base_without_setup/base.txt "installer base without setup.exe\n")

set(install_archives "")
foreach(set set_a set_b set_c ext_win64 ext_cad_win64 base_without_setup)
  tamrix_make_isa(OUTPUT "${install_fixtures}/${set}.isa" SOURCE_DIR "${install_sources}/${set}")
  list(APPEND install_archives "${install_fixtures}/${set}.isa")
endforeach()

# The installer's base archive carries the runtime installer stand-in as "setup.exe".
set(install_base_dir "${CMAKE_BINARY_DIR}/fixture_sources/install_base")
file(WRITE "${install_base_dir}/base.txt" "installer base\n")
if(TARGET tamrix_stand_in_setup)
  add_custom_command(
    OUTPUT "${install_base_dir}/setup.exe"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${install_base_dir}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:tamrix_stand_in_setup>" "${install_base_dir}/setup.exe"
    DEPENDS tamrix_stand_in_setup
    VERBATIM)
  tamrix_make_isa(OUTPUT "${install_fixtures}/installer_base.isa" SOURCE_DIR "${install_base_dir}"
                  DEPENDS "${install_base_dir}/setup.exe")
  list(APPEND install_archives "${install_fixtures}/installer_base.isa")
endif()
add_custom_target(install_fixture_archives DEPENDS ${install_archives})

set(install_stand_ins tamrix_stand_in_application tamrix_stand_in_prerequisites install_fixture_archives)

# The prerequisites installer's log has one path per prefix ("externalInstaller.log" in the safe
# temporary folder): the tests that run it share the lock of the registry tests that do.
tamrix_add_test(prerequisites_installer_tests SOURCES prerequisites_test.cpp
  TIMEOUT 300 LIBS tamrix_runtime LOCKS registry DEPENDS ${install_stand_ins})
tamrix_add_test(embedded_install_tests SOURCES embedded_install_test.cpp
  TIMEOUT 300 LIBS tamrix_runtime LOCKS registry DEPENDS ${install_stand_ins})
tamrix_add_test(appstart_tests SOURCES application_start_test.cpp
  TIMEOUT 300 LIBS tamrix_runtime DEPENDS ${install_stand_ins})
if(TARGET tamrix_stand_in_setup)
  tamrix_add_test(installer_runtime_tests SOURCES installer_runtime_test.cpp
    TIMEOUT 300 LIBS tamrix_runtime LOCKS registry DEPENDS ${install_stand_ins} tamrix_stand_in_setup)
endif()
