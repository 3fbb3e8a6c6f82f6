# Information file, runtime variants with their install steps, and the start of the application.
# It stands on the records layer; without it there is nothing to build yet.
if(NOT TARGET tamrix_runtime_records)
  return()
endif()
add_library(tamrix_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/runtime_family.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_preparation.cpp
)
foreach(lib tamrix_runtime_download tamrix_runtime_records tamrix_ui tamrix_payload tamrix_core)
  if(TARGET ${lib})
    target_link_libraries(tamrix_runtime PUBLIC ${lib})
  endif()
endforeach()
