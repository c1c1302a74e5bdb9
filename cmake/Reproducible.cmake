# What a build writes into its objects does not depend on where the tree or
# the build folder lies, nor on when it was linked, so two builds of one
# commit give the same bytes (scripts/package checks it on the archives):
#  - the debug information names every file of the tree by its path relative
#    to the build folder, the build folder itself ".", as ccache (which hands
#    the compiler paths relative to the build folder) names them too: a
#    build with ccache and one without give the same objects, and a
#    debugger started in the build folder finds the sources. ccache hashes
#    only the mapped side, so build folders at the same depth (build/win32
#    and build/release-win32) share their objects. The folders from the
#    source tree down to the build folder are mapped one by one, each to as
#    many ".." as it lies above the build folder (build/.deps becomes
#    "../.deps", not "../../build/.deps"); with GCC the last matching map
#    wins, so the deeper ones come later;
#  - the linker writes no time stamp into a Windows image.
# The sanitizer and fuzz builds keep absolute paths in their reports.
if(NOT TESSAN_SANITIZE AND NOT TESSAN_FUZZ)
  set(tessan_maps)
  file(RELATIVE_PATH tessan_build_in_source "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  if(NOT tessan_build_in_source MATCHES "^\\.\\./" AND NOT tessan_build_in_source STREQUAL "")
    set(tessan_folder "${CMAKE_SOURCE_DIR}")
    string(REPLACE "/" ";" tessan_parts "${tessan_build_in_source}")
    list(POP_BACK tessan_parts)
    foreach(part IN ITEMS "" ${tessan_parts})
      if(part)
        string(APPEND tessan_folder "/${part}")
      endif()
      file(RELATIVE_PATH tessan_up "${CMAKE_BINARY_DIR}" "${tessan_folder}")
      string(REGEX REPLACE "/$" "" tessan_up "${tessan_up}")
      list(APPEND tessan_maps "-ffile-prefix-map=${tessan_folder}/=${tessan_up}/")
    endforeach()
  endif()
  add_compile_options(${tessan_maps} "-ffile-prefix-map=${CMAKE_BINARY_DIR}=."
                      "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")
  # GCC names a system header by its real path, through any symbolic link
  # on the way (a build/.deps linked elsewhere), which no map above covers;
  # ccache's relative paths keep the link.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-canonical-system-headers)
  endif()
endif()
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
