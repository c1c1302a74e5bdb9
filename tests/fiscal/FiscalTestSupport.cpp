/*
 * Shared helpers for the fiscal tests. They check that the driver library loads, start a virtual
 * printer reset to its factory state, build the driver's configuration XML for a route, and pick
 * journal entries added after a known count.
 */
#include "FiscalTestSupport.h"

#include "support/LoadedDriver.h"

namespace tessan::test {

bool DriverLoaded(std::string& error) {
  return LoadedExports(error) != nullptr;
}

std::unique_ptr<Emulator> StartPrinter(std::string& error, bool serialLine) {
  if (!DriverLoaded(error)) return nullptr;
  Emulator::Options options;
  options.pty = serialLine;
  auto emu = Emulator::Start(options, error);
  if (emu) emu->Control("reset state");
  return emu;
}

const host::DriverExports& Exports() {
  return TheDriver().x();
}

std::string RouteName(const Route& route) {
  // TCP with protocol 1 gives "TcpAlternative", and any protocol other than 0 counts as
  // alternative.
  return std::string(route.transport == Transport::kTcp ? "Tcp" : "Serial") +
         (route.protocol == 0 ? "Old" : "Alternative");
}

std::string Config(const Emulator& emu, const Route& route, const TempDir& logs,
                   const std::string& extra) {
  const std::string link = route.transport == Transport::kTcp ? emu.TcpParameters(route.protocol)
                                                              : emu.ComParameters(route.protocol);
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" + logs.Path() +
         "</LogsFolderPath>" + link + extra + "</Parameters></xmlConfig>";
}

std::vector<JournalDocument> NewDocuments(Emulator& emu, size_t before, const std::string& kind) {
  std::vector<JournalDocument> found;
  const std::vector<JournalDocument> all = ReadJournal(emu);
  // before is an entry count, so a value at or past the journal's size yields nothing. An empty
  // kind accepts every entry.
  for (size_t i = before; i < all.size(); ++i) {
    if (kind.empty() || all[i].kind == kind) found.push_back(all[i]);
  }
  return found;
}

}  // namespace tessan::test
