/*
 * Holds the process's one rig: a virtual clock plus a port-to-printer map under a mutex, which
 * Place and Remove change and At reads. NewClient gives the driver's link a PipeClient whose
 * lookup reads that map only when the client connects. The static helpers build the configuration
 * text that points a device at a port.
 */
#include "rig/Rig.h"

#include "base/Text.h"
#include "rig/PipeClient.h"
#include "ufr.h"

namespace tessan::rig {

Rig& Rig::Instance() {
  static Rig rig;
  return rig;
}

// The printer is built outside the lock. Assigning into the map drops only the rig's own reference
// to any previous printer at the port, so pipes still holding that printer keep talking to it.
VirtualPrinter& Rig::Place(uint16_t port, uint64_t seed) {
  auto printer = std::make_shared<VirtualPrinter>(clock_, seed);
  std::lock_guard<std::mutex> guard(lock_);
  printers_[port] = printer;
  return *printer;
}

void Rig::Remove(uint16_t port) {
  std::lock_guard<std::mutex> guard(lock_);
  printers_.erase(port);
}

// Returns a shared reference, so a caller keeps the printer alive even after Remove or a later
// Place replaces it.
std::shared_ptr<VirtualPrinter> Rig::At(uint16_t port) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto it = printers_.find(port);
  return it == printers_.end() ? nullptr : it->second;
}

std::unique_ptr<platform::ByteTransport> Rig::NewClient(const std::string& host, uint16_t port) {
  // Only loopback exists here, as for every test of the driver.
  const bool loopback = host == "127.0.0.1";
  // The lookup runs at connect time, not now, so a printer placed after this client was made is
  // still found. Any host but loopback yields null, which the client treats as a refused
  // connection.
  return std::make_unique<PipeClient>(
      clock_, [this, port, loopback] { return loopback ? At(port) : nullptr; });
}

std::string Rig::LinkParameters(uint16_t port, int protocol) {
  return Format(
      "<Protocol>%d</Protocol><PhysicLayer>1</PhysicLayer><TCPaddress>127.0.0.1"
      "</TCPaddress><TCPport>%u</TCPport>",
      protocol, static_cast<unsigned>(port));
}

std::string Rig::Config(uint16_t port, int protocol, const test::TempDir& logs,
                        const std::string& extra) {
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" + logs.Path() +
         "</LogsFolderPath>" + LinkParameters(port, protocol) + extra + "</Parameters></xmlConfig>";
}

const host::DriverExports& LinkedExports() {
  // Built once, on first use, from the functions linked into this program.
  static const host::DriverExports exports = [] {
    host::DriverExports x;
    x.Init = &UFRInit;
    x.InitXML = &UFRInitXML;
    x.Done = &UFRDone;
    x.GetStatus = &UFRGetStatus;
    x.FiscalDocument = &UFRFiscalDocument;
    x.UnfiscalPrint = &UFRUnfiscalPrint;
    x.CustomerDisplay = &UFRCustomerDisplay;
    x.Program = &UFRProgram;
    x.OpenDrawer = &UFROpenDrawer;
    x.GetZReportData = &UFRGetZReportData;
    x.MenuOperation = &UFRMenuOperation;
    x.GetOptions = &UFRGetOptions;
    x.GetLastLogicError = &UFRGetLastLogicError;
    x.MaxProtocolSupported = &UFRMaxProtocolSupported;
    x.Started = &UFRStarted;
    return x;
  }();
  return exports;
}

}  // namespace tessan::rig
