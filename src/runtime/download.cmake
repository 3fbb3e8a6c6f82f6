# The download's helpers: the base URL setting, the size list, curl.exe from the system folder,
# curl's command lines and exit codes, and the SHA-256 check (DownloadRuntime runs the protocol).
add_library(tamrix_runtime_download STATIC
  "${CMAKE_CURRENT_LIST_DIR}/curl_command_lines.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/curl_exit_codes.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/curl_process.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/download_base_url.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/file_sha256.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/size_file.cpp"
)
target_link_libraries(tamrix_runtime_download PUBLIC tamrix_runtime_records tamrix_core advapi32 shell32)
