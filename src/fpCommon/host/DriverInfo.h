// Facts about the driver module that replies and log lines show.
#pragma once

#include <string>

namespace tessan {

// File description, or the driver's default description without a version resource.
std::string DriverFileDescription();
// File version as four dot-separated numbers, or "Unknown version".
std::string DriverVersionText();
// The module's file name without folder (Tessan.dll).
std::string DriverModuleFileName();

// Host version against a minimum: up to four dot-separated components from
// the left; a numeric component against a non-numeric one counts as lower,
// two non-numeric ones as equal.
bool VersionAtLeast(const std::string& version, const std::string& minimum);

}  // namespace tessan
