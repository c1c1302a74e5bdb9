# Compiles through ccache when it is installed (scripts/bootstrap installs
# it), so that a rebuild, another preset's folder or a second checkout of the
# tree reuses what was compiled before. Paths are taken relative to the
# source tree, so two checkouts share one cache.
find_program(TESSAN_CCACHE ccache)
if(TESSAN_CCACHE)
  set(TESSAN_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${TESSAN_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TESSAN_COMPILER_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TESSAN_COMPILER_LAUNCHER})
endif()
