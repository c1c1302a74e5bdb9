// The in-process printer rig: the driver's exports, linked into the test
// program, reach virtual printers through byte pipes instead of sockets,
// and everything (the driver's waits, the log's dates, the printers' prints
// and faults) runs on one virtual clock. Only the transport and the clock
// differ from what a host loads; the exports, the device table, the device,
// the protocol object and the link are the driver's own code.
//
// A device configured with TCPport P talks to the printer placed at P, so
// several devices and printers coexist. Use it from one thread at a time
// (the devices' log writers are the only other threads).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "loader/DriverLoader.h"
#include "platform/ByteTransport.h"
#include "rig/VirtualPrinter.h"
#include "support/TestSupport.h"

namespace tessan::rig {

class Rig {
 public:
  // The one rig of the process, the one the driver's device table uses.
  static Rig& Instance();

  test::VirtualClock& Clock() { return clock_; }

  // A printer in its factory state at the port, replacing the one there.
  // Connections to the old printer keep it alive until they are dropped.
  VirtualPrinter& Place(uint16_t port, uint64_t seed = 1);
  // Nobody listens at the port any more.
  void Remove(uint16_t port);
  // The printer at the port, or null.
  std::shared_ptr<VirtualPrinter> At(uint16_t port) const;

  // What the driver's link makes its clients with: a pipe to whatever
  // printer is at the port when it connects.
  std::unique_ptr<platform::ByteTransport> NewClient(const std::string& host, uint16_t port);

  // The driver parameters that reach the printer at the port (inside
  // <Parameters>): TCP on 127.0.0.1, protocol 0 old or 1 alternative.
  static std::string LinkParameters(uint16_t port, int protocol);
  // A whole configuration for a device of the printer at the port, its log
  // in the folder; `extra` goes inside <Parameters>.
  static std::string Config(uint16_t port, int protocol, const test::TempDir& logs,
                            const std::string& extra = "");

 private:
  Rig() = default;

  test::VirtualClock clock_;
  mutable std::mutex lock_;
  std::map<uint16_t, std::shared_ptr<VirtualPrinter>> printers_;
};

// The driver's exports as linked into this program, in the form a host has
// them after loading the library, so that host-side helpers serve both.
const host::DriverExports& LinkedExports();

}  // namespace tessan::rig
