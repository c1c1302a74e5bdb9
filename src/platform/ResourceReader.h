// Reading the resources of a module file from outside: the RCDATA blocks and
// the version information that a host or a test inspects without running any
// of the module's code.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessan::platform {

// True where module resources can be read (Windows); elsewhere every read
// below fails with a "not supported" text.
bool ModuleResourcesSupported();

// Copies the RCDATA resource `name` of the module file at `path` into `data`.
// The file is mapped as a data file, so its entry point never runs. False
// with a reason in `error` when the file or the resource is missing.
bool ReadRcDataResource(const std::string& path, const std::string& name, std::string& data,
                        std::string& error);

struct ModuleVersionInfo {
  std::array<uint16_t, 4> FileVersion{};  // major, minor, build, revision
  std::string FileDescription;            // from the first translation's string table
};

// Reads the version information of the module file at `path`. False with a
// reason in `error` when the file has none.
bool ReadModuleVersionInfo(const std::string& path, ModuleVersionInfo& info, std::string& error);

}  // namespace tessan::platform
