# Third-party libraries. Natively they come from Debian's -dev packages; for
# the Win32 build pugixml and GoogleTest are compiled from source with MinGW
# (scripts/bootstrap fetches pugixml's source; GoogleTest's is /usr/src/googletest).

if(WIN32)
  set(PUGIXML_SRC "${TESSAN_DEPS_DIR}/pugixml/src")
  if(NOT EXISTS "${PUGIXML_SRC}/pugixml.cpp")
    message(FATAL_ERROR "pugixml sources not found in ${PUGIXML_SRC}; run scripts/bootstrap")
  endif()
  add_library(tessan_pugixml STATIC "${PUGIXML_SRC}/pugixml.cpp")
  target_include_directories(tessan_pugixml SYSTEM PUBLIC "${PUGIXML_SRC}")
  add_library(pugixml::pugixml ALIAS tessan_pugixml)

  set(ZLIB_USE_STATIC_LIBS ON)  # libz.a, not the import library of zlib1.dll
  find_package(ZLIB REQUIRED)

  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(pugixml REQUIRED)
  if(NOT TARGET pugixml::pugixml)
    add_library(pugixml::pugixml ALIAS pugixml)
  endif()
  find_package(ZLIB REQUIRED)
  find_package(GTest REQUIRED)
  find_package(Threads REQUIRED)
  find_package(Freetype REQUIRED)
  find_package(PNG REQUIRED)
  find_package(benchmark QUIET)
endif()
