# The records layer: state files, install-set records, registry probes, folder lock, command
# lines and the settings-file rewrite.
add_library(tamrix_runtime_records STATIC
  "${CMAKE_CURRENT_LIST_DIR}/command_line.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/folder_lock.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/install_set_records.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/registry_probes.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/remembered_choices.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/state_text.cpp"
)
# The progress interface is a header of ui/; nothing of tamrix_ui is linked.
target_link_libraries(tamrix_runtime_records PUBLIC tamrix_core advapi32)
