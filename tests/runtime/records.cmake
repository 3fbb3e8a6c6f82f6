# The records layer: state files, install-set records, registry probes, folder lock, command
# lines and the settings-file rewrite, on real files and the registry of the test prefix.
if(NOT TARGET tamrix_runtime_records)
  return()
endif()

tamrix_add_program(records_lock_holder SOURCES lock_holder.cpp LIBS tamrix_runtime_records)

tamrix_add_test(records_state_file_tests SOURCES remembered_choices_test.cpp install_set_records_test.cpp
  LIBS tamrix_runtime_records)
tamrix_add_test(records_registry_tests SOURCES registry_probes_test.cpp
  LIBS tamrix_runtime_records LOCKS registry)
tamrix_add_test(records_lock_tests SOURCES folder_lock_test.cpp
  LIBS tamrix_runtime_records DEPENDS records_lock_holder)
tamrix_add_test(records_command_line_tests SOURCES command_line_test.cpp LIBS tamrix_runtime_records)
tamrix_add_test(records_settings_file_tests SOURCES settings_file_test.cpp LIBS tamrix_runtime_records)
