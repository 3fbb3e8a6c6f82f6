# Payload benchmark program; bench/payload/run_bench.py drives it (see bench/README.md).
add_executable(payload_bench "${CMAKE_CURRENT_LIST_DIR}/payload/payload_bench.cpp")
target_link_libraries(payload_bench PRIVATE tamrix_payload psapi)
target_link_options(payload_bench PRIVATE -municode)
set_target_properties(payload_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
