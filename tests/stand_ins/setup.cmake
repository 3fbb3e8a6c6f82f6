# setup.exe, the stand-in for the runtime's own installer (protocol: tests/support/setup_stand_in_protocol.h).
# Uses the record writer of programs.cmake, which sorts before this file.
tamrix_add_program(tamrix_stand_in_setup GUI OUTPUT_NAME setup
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/setup_installer.cpp" LIBS tamrix_stand_in_record advapi32)
