# Download benchmark program; bench/download/run_bench.py drives it (see bench/README.md).
add_executable(download_bench "${CMAKE_CURRENT_LIST_DIR}/download/download_bench.cpp")
target_link_libraries(download_bench PRIVATE tamrix_runtime)
target_link_options(download_bench PRIVATE -municode)
set_target_properties(download_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
