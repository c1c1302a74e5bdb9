# The Linux release links in the libraries that stock Debian and Ubuntu
# systems lack and that Debian builds position-independent, so that they go
# into the shared libraries as well:
#   pugixml  Debian's libpugixml.a
#   Zint     compiled from Debian's source package, of the same version as
#            the system's zint.h that the sources include
# FreeType (the text beside a barcode the driver draws, the virtual
# printer's tape) stays shared: Debian's libfreetype.a and libpng16.a are
# not position-independent. So does cpp-httplib (the virtual printer's
# panel), of which Debian ships no archive. docs/getting-started.md lists
# what each file needs; the package check compares that with the files.
# The compile commands stay those of the native preset (only the links
# differ), so the release shares its objects with it through ccache.
option(TESSAN_STATIC_DEPS "Link pugixml and Zint statically (Linux release)" OFF)
if(NOT TESSAN_STATIC_DEPS OR WIN32)
  return()
endif()

set_target_properties(pugixml::pugixml PROPERTIES INTERFACE_LINK_LIBRARIES pugixml::static)
# What the archives define stays inside each library: Debian compiled them
# with every symbol visible, and libTessan.so exports its fifteen functions
# only (a host with a pugixml of its own must not get ours).
add_link_options(-Wl,--exclude-libs,ALL)

tessan_zint_from_source(tessan_zint PRIVATE)
set(ZINT_LIBRARY tessan_zint CACHE STRING "Zint compiled from source (TESSAN_STATIC_DEPS)" FORCE)
