// Receipts, reports and lost answers as a host sees them: the driver loaded
// at run time (libTessan.so, or Tessan.dll under wine) and driven through
// its exports against the virtual printer, whose journal says what was
// fiscalised.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "loader/DriverLoader.h"
#include "support/Documents.h"
#include "support/Emulator.h"
#include "support/HostDevice.h"
#include "support/Journal.h"
#include "support/TestSupport.h"
#include "ufr.h"

namespace tessan::test {

// The driver, loaded once for the whole program.
const host::DriverExports& Exports();
bool DriverLoaded(std::string& error);

// The driver loaded and a virtual printer of the test's own in its factory
// state, on TCP and (with a serial line) a pseudo-terminal; nullptr with the
// reason when either is missing.
std::unique_ptr<Emulator> StartPrinter(std::string& error, bool serialLine = true);

// One device of the loaded driver, opened with a configuration and closed
// at the end.
class Device : public HostDevice {
 public:
  Device(int32_t number, const std::string& config) : HostDevice(Exports(), number, config) {}
};

// The virtual printer's storage number, as its QR texts carry it.
constexpr const char* kFnNumber = "9999078900012345";

// Transports and framings the driver can reach the printer by.
enum class Transport { kTcp, kSerial };
struct Route {
  Transport transport = Transport::kTcp;
  int protocol = 0;  // 0 old, 1 alternative
};
std::string RouteName(const Route& route);
// How gtest shows a route (in test lists and failures).
inline void PrintTo(const Route& route, std::ostream* os) {
  *os << RouteName(route);
}

// A configuration for the route; `extra` goes inside <Parameters>.
std::string Config(const Emulator& emu, const Route& route, const TempDir& logs,
                   const std::string& extra = "");

// Journal entries of one kind made after `before` documents.
std::vector<JournalDocument> NewDocuments(Emulator& emu, size_t before, const std::string& kind);

}  // namespace tessan::test
