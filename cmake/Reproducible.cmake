# What a build writes into its objects does not depend on where the tree or
# the build folder lies, nor on when it was linked, so two builds of one
# commit give the same bytes (scripts/package checks it on the archives):
#  - the absolute source and build folders in the debug information become
#    the paths relative to the build folder ("../.." and "."), which a
#    debugger started in the build folder still resolves. ccache hashes the
#    mapped form only, so build folders at the same depth (build/win32 and
#    build/release-win32) share their objects; with GCC the last matching
#    map wins, so the build folder, which lies inside the source tree, comes
#    last;
#  - the linker writes no time stamp into a Windows image.
# The sanitizer and fuzz builds keep absolute paths in their reports.
if(NOT TESSAN_SANITIZE AND NOT TESSAN_FUZZ)
  file(RELATIVE_PATH tessan_source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
  add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=${tessan_source_from_build}"
                      "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
endif()
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
