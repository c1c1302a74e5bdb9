// Shared objects carry no resources of their own: the POSIX build of the
// driver compiles its version in, and its schema is a file of the source tree.
#include "platform/ResourceReader.h"

namespace tessan::platform {

namespace {
constexpr const char* kNotSupported = "module resources are not supported on this platform";
}

bool ModuleResourcesSupported() {
  return false;
}

bool ReadRcDataResource(const std::string& /*path*/, const std::string& /*name*/, std::string& data,
                        std::string& error) {
  data.clear();
  error = kNotSupported;
  return false;
}

bool ReadModuleVersionInfo(const std::string& /*path*/, ModuleVersionInfo& info,
                           std::string& error) {
  info = ModuleVersionInfo{};
  error = kNotSupported;
  return false;
}

}  // namespace tessan::platform
