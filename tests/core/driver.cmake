# The launch driver's end-to-end tests: the real launcher, packed with real payloads, started
# as its own process under Wine. Runtime sets and packed launchers are made at build time.
if(NOT TARGET tamrix_driver OR NOT TARGET tamrix_stand_in_application OR NOT TARGET tamrix_stand_in_prerequisites)
  return()
endif()

set(launch_dir "${CMAKE_BINARY_DIR}/tests/launch")
set(launch_src "${CMAKE_CURRENT_LIST_DIR}/launch_fixtures")

# The "core" set carries the application stand-in and a settings file; "extras" a data file.
set(core_set "${launch_dir}/sets/core")
add_custom_command(
  OUTPUT "${core_set}/bin/win64/tamrixapplication.exe"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${core_set}/bin/win64"
  COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:tamrix_stand_in_application>" "${core_set}/bin/win64/tamrixapplication.exe"
  COMMAND ${CMAKE_COMMAND} -E copy "${launch_src}/tamrix.ini" "${core_set}/bin/win64/tamrix.ini"
  DEPENDS tamrix_stand_in_application "${launch_src}/tamrix.ini"
  VERBATIM)
tamrix_make_isa(OUTPUT "${launch_dir}/isa/core.isa" SOURCE_DIR "${core_set}"
  DEPENDS "${core_set}/bin/win64/tamrixapplication.exe")
tamrix_make_isa(OUTPUT "${launch_dir}/isa/extras.isa" SOURCE_DIR "${launch_src}/extras_set")

# A launcher whose payload lies in the sibling ".dat" file: each test copies it and writes the
# payload it needs beside the copy.
file(MAKE_DIRECTORY "${launch_dir}/empty_payload")
tamrix_pack_launcher(OUTPUT "${launch_dir}/launch_dat.exe" LAUNCHER launcher
  PAYLOAD_DIR "${launch_dir}/empty_payload" DAT)

# A launcher with its payload inside its own file, made with the build's own tools.
set(embedded_payload "${launch_dir}/embedded_payload")
add_custom_command(
  OUTPUT "${embedded_payload}/version.info"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${embedded_payload}"
  COMMAND ${CMAKE_COMMAND} -E copy "${launch_src}/embedded_version.info" "${embedded_payload}/version.info"
  COMMAND ${CMAKE_COMMAND} -E copy "${launch_src}/license_runtime_en_US.txt" "${launch_src}/model.zqm"
          "${launch_src}/splash.dll" "${launch_dir}/isa/core.isa" "${launch_dir}/isa/extras.isa"
          "$<TARGET_FILE:tamrix_stand_in_prerequisites>" "${embedded_payload}"
  DEPENDS "${launch_src}/embedded_version.info" "${launch_src}/license_runtime_en_US.txt" "${launch_src}/model.zqm"
          "${launch_src}/splash.dll" "${launch_dir}/isa/core.isa" "${launch_dir}/isa/extras.isa"
          tamrix_stand_in_prerequisites
  VERBATIM)
tamrix_pack_launcher(OUTPUT "${launch_dir}/launch_embedded.exe" LAUNCHER launcher
  PAYLOAD_DIR "${embedded_payload}" DEPENDS "${embedded_payload}/version.info")

add_custom_target(tamrix_launch_fixtures DEPENDS
  "${launch_dir}/launch_dat.exe" "${launch_dir}/launch_embedded.exe"
  "${launch_dir}/isa/core.isa" "${launch_dir}/isa/extras.isa")

set(launch_test_deps tamrix_launch_fixtures tamrix_stand_in_application tamrix_stand_in_prerequisites)
set(launch_test_libs tamrix_core)
# Every launch reads the registry (.NET, a pending restart), so all of them take its lock.

tamrix_add_test(launch_driver_tests SOURCES
  "${CMAKE_CURRENT_LIST_DIR}/launch_fixture.cpp" "${CMAKE_CURRENT_LIST_DIR}/launch_run_test.cpp"
  LIBS ${launch_test_libs} LOCKS registry DEPENDS ${launch_test_deps})
tamrix_add_test(launch_questions_tests SOURCES
  "${CMAKE_CURRENT_LIST_DIR}/launch_fixture.cpp" "${CMAKE_CURRENT_LIST_DIR}/launch_questions_test.cpp"
  LIBS ${launch_test_libs} LOCKS registry DEPENDS ${launch_test_deps})
tamrix_add_test(launch_registry_tests SOURCES
  "${CMAKE_CURRENT_LIST_DIR}/launch_fixture.cpp" "${CMAKE_CURRENT_LIST_DIR}/launch_registry_test.cpp"
  LIBS ${launch_test_libs} LOCKS registry DEPENDS ${launch_test_deps})
tamrix_add_test(launch_worker_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/worker_thread_test.cpp"
  LIBS tamrix_driver)
tamrix_add_test(info_file_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/info_file_test.cpp"
  LIBS tamrix_driver)
if(TARGET tamrix_stand_in_setup)
  tamrix_add_test(launch_installer_tests SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/launch_fixture.cpp" "${CMAKE_CURRENT_LIST_DIR}/launch_installer_test.cpp"
    LIBS ${launch_test_libs} LOCKS registry DEPENDS ${launch_test_deps} tamrix_stand_in_setup)
endif()
tamrix_add_test(launch_driver_inprocess_tests SOURCES "${CMAKE_CURRENT_LIST_DIR}/launch_driver_test.cpp"
  LIBS tamrix_driver)
