// Fuzz target for the host's initialisation text: arbitrary bytes read as
// the two parameter sets the device reads from it (log and language, then
// the driver's), and the host version compared as the device compares it.
// Whatever the text, a set answers every one of its parameters, a set read
// without an error holds a number in every integer parameter, and nothing
// crashes, leaks or hangs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fpCommon/host/DriverInfo.h"
#include "fpCommon/host/Parameters.h"

namespace {

using namespace tessan;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "config_fuzz: %s\n", what);
    std::abort();
  }
}

void Read(std::string_view text, std::span<const TParameterDef> table) {
  std::string error;
  const TParameters parameters(text, table, error);
  Require(parameters.Count() == table.size(), "a parameter missing from the set");
  for (size_t i = 0; i < table.size(); ++i) {
    const TParameter& parameter = parameters.GetParam(i);
    Require(!parameter.Name().empty(), "a parameter without a name");
    if (error.empty() && table[i].isInteger) {
      Require(parameter.IsInteger(), "an integer parameter without a number, and no error");
    }
    (void)parameter.Text();
  }
  const std::string& host = parameters.HostVersion();
  Require(VersionAtLeast(host, host), "a host version lower than itself");
  (void)VersionAtLeast(host, "3.0.0.1");
  (void)VersionAtLeast("3.0.0.1", host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Read(text, CommonParameterTable());
  Read(text, DriverParameterTable());
  return 0;
}
