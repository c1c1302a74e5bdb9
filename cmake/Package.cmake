# What the release package (scripts/package) needs of the build besides the
# same bytes from every build of a commit (Reproducible.cmake, included
# before the first target): Zint from source, the Linux release's static
# dependencies, and the version the archives are named after.
include(${CMAKE_CURRENT_LIST_DIR}/ZintFromSource.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/StaticDeps.cmake)

# The version the archives, the guide and the changelog carry; the DLL's
# version resource is made from the same numbers (src/resources/Tessan.rc.in).
file(WRITE "${CMAKE_BINARY_DIR}/tessan-version.txt" "${PROJECT_VERSION}\n")
