# Information file, runtime variants with their install steps, and the start of the application.
# It stands on the records layer; without it there is nothing to build yet.
if(NOT TARGET tamrix_runtime_records)
  return()
endif()
add_library(tamrix_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/runtime_family.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_preparation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/embedded_install.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prerequisites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prerequisites_restart_question.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application_start.cpp
  ${CMAKE_CURRENT_LIST_DIR}/installer_runtime.cpp
)
if(TARGET tamrix_runtime_download)
  target_sources(tamrix_runtime PRIVATE ${CMAKE_CURRENT_LIST_DIR}/download_runtime.cpp)
endif()
foreach(lib tamrix_runtime_download tamrix_runtime_records tamrix_ui tamrix_payload tamrix_core)
  if(TARGET ${lib})
    target_link_libraries(tamrix_runtime PUBLIC ${lib})
  endif()
endforeach()
