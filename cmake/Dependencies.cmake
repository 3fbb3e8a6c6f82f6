# Cross-built third-party libraries (made by scripts/setup-deps) and GoogleTest from Debian's sources.

set(TAMRIX_LIBLZMA_DIR "${TAMRIX_DEPS_DIR}/liblzma")
if(NOT EXISTS "${TAMRIX_LIBLZMA_DIR}/lib/liblzma.a")
  message(FATAL_ERROR "liblzma for mingw is missing in ${TAMRIX_LIBLZMA_DIR}: run scripts/setup-deps")
endif()
add_library(tamrix_liblzma STATIC IMPORTED GLOBAL)
set_target_properties(tamrix_liblzma PROPERTIES
  IMPORTED_LOCATION "${TAMRIX_LIBLZMA_DIR}/lib/liblzma.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TAMRIX_LIBLZMA_DIR}/include"
  INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)

set(TAMRIX_GOOGLETEST_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory("${TAMRIX_GOOGLETEST_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
