# tamrixapplication.exe and Runtime_Library_Installer.exe, the stand-ins for the runtime's
# application and the prerequisites installer (protocol: tests/support/stand_in_protocol.h).
add_library(tamrix_stand_in_record STATIC "${CMAKE_CURRENT_LIST_DIR}/record_writer.cpp")
target_include_directories(tamrix_stand_in_record PUBLIC "${CMAKE_CURRENT_LIST_DIR}" "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(tamrix_stand_in_record PUBLIC shell32)

tamrix_add_program(tamrix_stand_in_application GUI OUTPUT_NAME tamrixapplication
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/tamrix_application.cpp" LIBS tamrix_stand_in_record)
tamrix_add_program(tamrix_stand_in_prerequisites GUI OUTPUT_NAME Runtime_Library_Installer
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/runtime_library_installer.cpp" LIBS tamrix_stand_in_record)
