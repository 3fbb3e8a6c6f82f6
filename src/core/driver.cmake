# The launch driver sits above the runtime layers and the windows.
if(NOT TARGET tamrix_runtime)
  return()
endif()
add_library(tamrix_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/launch_driver.cpp)
target_link_libraries(tamrix_driver PUBLIC tamrix_runtime)
