# Build-time helpers that make payload fixtures with the build host's own tools (never Wine).
#
#   tamrix_make_isa(OUTPUT <file.isa> SOURCE_DIR <dir> [XZ_ARGS <arg>...] [DEPENDS <file-or-target>...]
#                   [TARGET <name>])
#     An ".isa" archive: `tar --format=ustar --sort=name -C <dir> .` (entries "./...") piped into
#     `xz <XZ_ARGS>`; without XZ_ARGS xz's defaults apply (LZMA2, CRC64, 8 MiB dictionary).
#     Examples: XZ_ARGS --check=crc32, XZ_ARGS --arm --lzma2=preset=6.
#
#   tamrix_make_tar(OUTPUT <file.tar> SOURCE_DIR <dir> [DEPENDS ...] [TARGET <name>])
#     The same tar stream, not compressed.
#
#   tamrix_pack_launcher(OUTPUT <out.exe> LAUNCHER <target-or-path> PAYLOAD_DIR <dir> [DAT]
#                        [DEPENDS <file-or-target>...] [TARGET <name>])
#     A launcher with its payload, made by tools/pack-launcher: the launcher's file, the marker,
#     the switch word and a tar stream of PAYLOAD_DIR. With DAT the tar stream goes into the
#     sibling "<out>.dat" (the path up to its last "." plus ".dat"), also an output.
#
# SOURCE_DIR and PAYLOAD_DIR may be made at build time: name what fills them in DEPENDS. A folder
# that exists at configure time is also scanned, so that editing its files rebuilds the output.
# TARGET adds a custom target that builds the output(s), for tamrix_add_test(... DEPENDS <name>).
#
# Run as a script (cmake -P), this file makes one archive; the functions call it that way.

if(CMAKE_SCRIPT_MODE_FILE)
  # -DTAMRIX_OUT=... -DTAMRIX_SRC=... [-DTAMRIX_XZ=1 -DTAMRIX_XZ_ARGS=a|b|c]
  string(REPLACE "|" ";" xz_args "${TAMRIX_XZ_ARGS}")
  set(partial "${TAMRIX_OUT}.part")
  if(TAMRIX_XZ)
    execute_process(
      COMMAND tar --format=ustar --sort=name --owner=0 --group=0 --numeric-owner -C "${TAMRIX_SRC}" -cf - .
      COMMAND xz -c ${xz_args}
      OUTPUT_FILE "${partial}"
      RESULTS_VARIABLE results)
  else()
    execute_process(
      COMMAND tar --format=ustar --sort=name --owner=0 --group=0 --numeric-owner -C "${TAMRIX_SRC}" -cf - .
      OUTPUT_FILE "${partial}"
      RESULTS_VARIABLE results)
  endif()
  foreach(result ${results})
    if(NOT result EQUAL 0)
      file(REMOVE "${partial}")
      message(FATAL_ERROR "making ${TAMRIX_OUT} from ${TAMRIX_SRC} failed: ${results}")
    endif()
  endforeach()
  file(RENAME "${partial}" "${TAMRIX_OUT}")
  return()
endif()

set(TAMRIX_PAYLOAD_CMAKE "${CMAKE_CURRENT_LIST_FILE}")
set(TAMRIX_PACKER "${CMAKE_SOURCE_DIR}/tools/pack-launcher")
# What the packer reads from the launcher's own sources: a change to any of them packs again.
set(TAMRIX_PACKER_HEADERS "${CMAKE_SOURCE_DIR}/src/payload/payload_marker.h"
  "${CMAKE_SOURCE_DIR}/src/payload/payload_locator.h" "${CMAKE_SOURCE_DIR}/src/core/plain_name.h")

# Files below an existing folder, as dependencies of a command that reads the folder.
function(_tamrix_folder_files folder out_var)
  set(files "")
  if(IS_DIRECTORY "${folder}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  endif()
  set(${out_var} ${files} PARENT_SCOPE)
endfunction()

function(_tamrix_archive compress)
  cmake_parse_arguments(A "" "OUTPUT;SOURCE_DIR;TARGET" "XZ_ARGS;DEPENDS" ${ARGN})
  if(NOT A_OUTPUT OR NOT A_SOURCE_DIR)
    message(FATAL_ERROR "OUTPUT and SOURCE_DIR are required")
  endif()
  _tamrix_folder_files("${A_SOURCE_DIR}" folder_files)
  string(REPLACE ";" "|" xz_args "${A_XZ_ARGS}")
  get_filename_component(out_dir "${A_OUTPUT}" DIRECTORY)
  get_filename_component(out_name "${A_OUTPUT}" NAME)
  add_custom_command(
    OUTPUT "${A_OUTPUT}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${CMAKE_COMMAND} "-DTAMRIX_OUT=${A_OUTPUT}" "-DTAMRIX_SRC=${A_SOURCE_DIR}"
            "-DTAMRIX_XZ=${compress}" "-DTAMRIX_XZ_ARGS=${xz_args}" -P "${TAMRIX_PAYLOAD_CMAKE}"
    DEPENDS ${folder_files} ${A_DEPENDS} "${TAMRIX_PAYLOAD_CMAKE}"
    COMMENT "Making ${out_name}"
    VERBATIM)
  if(A_TARGET)
    add_custom_target(${A_TARGET} DEPENDS "${A_OUTPUT}")
  endif()
endfunction()

function(tamrix_make_isa)
  _tamrix_archive(1 ${ARGN})
endfunction()

function(tamrix_make_tar)
  _tamrix_archive(0 ${ARGN})
endfunction()

function(tamrix_pack_launcher)
  cmake_parse_arguments(P "DAT" "OUTPUT;LAUNCHER;PAYLOAD_DIR;TARGET" "DEPENDS" ${ARGN})
  if(NOT P_OUTPUT OR NOT P_LAUNCHER OR NOT P_PAYLOAD_DIR)
    message(FATAL_ERROR "OUTPUT, LAUNCHER and PAYLOAD_DIR are required")
  endif()
  if(TARGET ${P_LAUNCHER})
    set(launcher_file "$<TARGET_FILE:${P_LAUNCHER}>")
    set(launcher_dep ${P_LAUNCHER})
  else()
    set(launcher_file "${P_LAUNCHER}")
    set(launcher_dep "${P_LAUNCHER}")
  endif()
  set(outputs "${P_OUTPUT}")
  set(dat_flag "")
  if(P_DAT)
    string(FIND "${P_OUTPUT}" "." dot REVERSE)
    if(dot EQUAL -1)
      set(dat_path "${P_OUTPUT}.dat")
    else()
      string(SUBSTRING "${P_OUTPUT}" 0 ${dot} stem)
      set(dat_path "${stem}.dat")
    endif()
    list(APPEND outputs "${dat_path}")
    set(dat_flag --dat)
  endif()
  _tamrix_folder_files("${P_PAYLOAD_DIR}" folder_files)
  get_filename_component(out_dir "${P_OUTPUT}" DIRECTORY)
  get_filename_component(out_name "${P_OUTPUT}" NAME)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND Python3::Interpreter "${TAMRIX_PACKER}" --launcher "${launcher_file}"
            --payload "${P_PAYLOAD_DIR}" --out "${P_OUTPUT}" ${dat_flag}
    DEPENDS ${launcher_dep} ${folder_files} ${P_DEPENDS} "${TAMRIX_PACKER}" ${TAMRIX_PACKER_HEADERS}
    COMMENT "Packing ${out_name}"
    VERBATIM)
  if(P_TARGET)
    add_custom_target(${P_TARGET} DEPENDS ${outputs})
  endif()
endfunction()
