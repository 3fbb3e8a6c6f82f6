# The icon is drawn at build time by tools/make-icon; the manifest and the script are committed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TAMRIX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set(TAMRIX_ICON "${TAMRIX_GENERATED_DIR}/launcher.ico")
add_custom_command(
  OUTPUT "${TAMRIX_ICON}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${TAMRIX_GENERATED_DIR}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/make-icon" "${TAMRIX_ICON}"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/make-icon"
  COMMENT "Drawing the launcher icon"
  VERBATIM)
add_custom_target(tamrix_icon DEPENDS "${TAMRIX_ICON}")

# Icon group 129 and the manifest, linked into the launcher and into every test program,
# so that tests see the common controls 6 classes and the class icon as the launcher does.
add_library(tamrix_resources OBJECT "${CMAKE_SOURCE_DIR}/src/ui/launcher.rc")
target_include_directories(tamrix_resources PRIVATE "${TAMRIX_GENERATED_DIR}" "${CMAKE_SOURCE_DIR}/src/ui")
set_source_files_properties("${CMAKE_SOURCE_DIR}/src/ui/launcher.rc" PROPERTIES
  OBJECT_DEPENDS "${TAMRIX_ICON};${CMAKE_SOURCE_DIR}/src/ui/launcher.manifest")
add_dependencies(tamrix_resources tamrix_icon)
