# The download protocol: the base URL setting, the size list, curl.exe from the system folder,
# the probe and download loop, and the SHA-256 check.
add_library(tamrix_runtime_download STATIC
  "${CMAKE_CURRENT_LIST_DIR}/archive_download.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/curl_exit_codes.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/curl_process.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/download_base_url.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/file_sha256.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/size_file.cpp"
)
target_link_libraries(tamrix_runtime_download PUBLIC tamrix_runtime_records tamrix_core advapi32 shell32)
