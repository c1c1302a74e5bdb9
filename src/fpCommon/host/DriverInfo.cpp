/*
 * Reads the driver module's description, version and file name through the platform layer and
 * formats them for replies and logs, falling back to fixed texts when the version resource is
 * absent. VersionAtLeast compares two dotted version texts component by component.
 */
#include "fpCommon/host/DriverInfo.h"

#include <vector>

#include "base/Text.h"
#include "platform/Module.h"

namespace tessan {

std::string DriverFileDescription() {
  return platform::ModuleFileDescription().value_or(
      "Universal driver for Shtrih fiscal printer 54-FZ");
}

std::string DriverVersionText() {
  const auto v = platform::ModuleFileVersion();
  if (!v) return "Unknown version";
  return Format("%u.%u.%u.%u", (*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

std::string DriverModuleFileName() {
  return platform::ModuleFileName();
}

bool VersionAtLeast(const std::string& version, const std::string& minimum) {
  const std::vector<std::string> a = Split(version, '.');
  const std::vector<std::string> b = Split(minimum, '.');
  // Only four components count; "1.2.10" against "1.2.9" is decided at the third, 10 > 9, and
  // equal texts fall through to true.
  for (size_t i = 0; i < 4; ++i) {
    const std::string x = i < a.size() ? a[i] : std::string();
    const std::string y = i < b.size() ? b[i] : std::string();
    const auto nx = ParseInt64(x);
    const auto ny = ParseInt64(y);
    // A numeric component against a non-numeric one: the host counts as lower.
    if (nx.has_value() != ny.has_value()) return false;
    if (nx && ny && *nx != *ny) return *nx > *ny;
  }
  return true;
}

}  // namespace tessan
