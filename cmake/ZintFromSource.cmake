# Zint compiled from Debian's source package (fetched by scripts/bootstrap
# into TESSAN_DEPS_DIR) as a static library: the Win32 build has no other
# Zint, and the Linux release links it in because stock systems lack
# libzint. PNG output is left out: the driver and the virtual printer take
# Zint's bitmap.
#
#   tessan_zint_from_source(TARGET USAGE)
# USAGE PUBLIC hands Zint's own headers and definitions to the users (the
# Win32 build has no other zint.h); PRIVATE leaves them the system's zint.h
# of the same version, so their compile commands stay those of the build
# that links the shared libzint.
function(tessan_zint_from_source target usage)
  set(src "${TESSAN_DEPS_DIR}/zint/backend")
  if(NOT EXISTS "${src}/library.c")
    message(FATAL_ERROR "Zint sources not found in ${src}; run scripts/bootstrap")
  endif()
  set(sources)
  foreach(name common library large reedsol gs1 eci general_field
               bc412 code code128 2of5 upcean telepen medical plessey rss
               postal auspost imail mailmark
               code16k codablock dmatrix pdf417 qr maxicode composite aztec code49 code1
               gridmtx hanxin dotcode ultra
               vector ps svg emf bmp pcx gif png tif raster output)
    list(APPEND sources "${src}/${name}.c")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM ${usage} "${src}")
  target_compile_definitions(${target} ${usage} NO_PNG)
  target_compile_options(${target} PRIVATE -w)
  # Its sources repeat private definitions: each is compiled alone.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()
