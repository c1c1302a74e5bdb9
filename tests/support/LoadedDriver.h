// The driver library loaded once per test program, as a host loads it: the
// file TESSAN_DRIVER names when it is set, otherwise the one the program was
// built with (TESSAN_DRIVER_PATH, a bare file name beside the tests/ folder
// in the Win32 build). Header-only, because each program that includes it
// defines TESSAN_DRIVER_PATH for itself and links the loader.
#pragma once

#include <string>

#include "loader/DriverLoader.h"
#include "platform/Module.h"
#include "platform/Process.h"

namespace tessan::test {

inline std::string DriverPath() {
  std::string env = platform::GetEnv("TESSAN_DRIVER");
  if (!env.empty()) return env;
  std::string built = TESSAN_DRIVER_PATH;
  if (built.find('/') != std::string::npos || built.find('\\') != std::string::npos) return built;
  return platform::ModuleDir() + "../" + built;
}

struct LoadedDriver {
  LoadedDriver() { complete = driver.Load(DriverPath(), error); }
  const host::DriverExports& x() const { return driver.Exports(); }
  host::Driver driver;
  bool complete = false;
  std::string error;
};

inline LoadedDriver& TheDriver() {
  static LoadedDriver driver;
  return driver;
}

// The exports, or nullptr with the loader's error.
inline const host::DriverExports* LoadedExports(std::string& error) {
  error = TheDriver().error;
  return TheDriver().complete ? &TheDriver().x() : nullptr;
}

}  // namespace tessan::test
