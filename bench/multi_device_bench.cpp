// Several devices in one host: N devices (1, 4, 8), each with its own device
// number and its own virtual printer over TCP, each driven from a thread of
// its own the way a host with several tills would: state queries and
// receipts, for a fixed time. Prints the commands all printers executed per
// second together, and the ratio to one device.
//
//   build/native/bench/multi_device_bench [seconds-per-run] [protocol 0|1]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeviceCalls.h"
#include "base/Text.h"
#include "fpCommon/host/BaseProto.h"
#include "fpCommon/host/Device.h"
#include "fpCommon/host/DeviceTable.h"
#include "platform/Clock.h"
#include "support/Documents.h"
#include "support/Emulator.h"
#include "support/TestSupport.h"
#include "ufr.h"

using namespace tessan;

namespace {

std::string Config(const test::Emulator& emu, int protocol, const test::TempDir& logs) {
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogLevel>3</LogLevel><LogsFolderPath>" +
         logs.Path() + "</LogsFolderPath>" + emu.TcpParameters(protocol) +
         "</Parameters></xmlConfig>";
}

// Asks only for the shift state and drawer flags, with no XML buffer; Size tells the driver how
// many bytes of UFRStatus the host supplies, and the driver's code (0 on success) is returned.
int32_t StateQuery(TUFRdevice& device) {
  UFRStatus status{};
  status.Size = UFR_STATUS_SIZE;
  return device.GetStatus(&status, UFR_SF_SHIFT_STATE | UFR_SF_DRAWER_OPENED);
}

// Commands per second of n devices together.
double Run(int n, int protocol, double seconds) {
  // Each device gets a TCP virtual printer of its own, with printing and report times of zero, so
  // the rate reflects the link and the driver; a printer that fails to start makes the run return
  // 0.
  std::vector<std::unique_ptr<test::Emulator>> printers;
  for (int i = 0; i < n; ++i) {
    test::Emulator::Options options;
    options.pty = false;
    options.extra = {"--print-ms", "0", "--report-ms", "0"};
    std::string error;
    auto emu = test::Emulator::Start(options, error);
    if (!emu) {
      std::printf("no virtual printer: %s\n", error.c_str());
      return 0;
    }
    printers.push_back(std::move(emu));
  }
  // One table holds every device; device number i+1 is opened against printers[i] with a log
  // folder of its own that lasts until Run returns.
  TDeviceTable table(DriverProtoClass(), platform::SystemClock());
  std::vector<std::unique_ptr<test::TempDir>> logs;
  for (int i = 0; i < n; ++i) {
    logs.push_back(std::make_unique<test::TempDir>());
    std::vector<char> reply(UFR_REPLY_BUFFER_SIZE);
    if (table.Open(i + 1, Config(*printers[static_cast<size_t>(i)], protocol, *logs.back()),
                   nullptr, nullptr, reply.data()) != 0) {
      std::printf("device %d did not open\n", i + 1);
      return 0;
    }
  }
  // Item totals 5000 + 24000 + 9000 make 38000, the payment's value.
  const std::string receipt =
      test::Receipt(test::Item("Чай", 1000, 5000, 5000) + test::Item("Пирог", 2000, 12000, 24000) +
                        test::Item("Сок", 1000, 9000, 9000),
                    test::Payment(1, 38000));
  // Counters are taken after opening, so commands sent while the devices opened are left out of
  // the difference.
  std::vector<int64_t> before;
  before.reserve(printers.size());
  for (auto& emu : printers)
    before.push_back(emu->Counters().at("commands-executed"));
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> tills;
  tills.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // A till looks its device up by number and repeats five state queries and one receipt; stop is
    // read only between rounds, so a round in progress finishes before the join.
    tills.emplace_back([&, number = i + 1] {
      const std::shared_ptr<TUFRdevice> device = table.Find(number);
      while (!stop.load()) {
        for (int q = 0; q < 5; ++q)
          failures += StateQuery(*device) != 0;
        failures += bench::FiscalDocument(*device, receipt) != 0;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread& t : tills)
    t.join();
  // The sum over printers is divided by the nominal seconds: 8 printers executing 500 commands
  // each in 5 s give 800 commands/s.
  int64_t commands = 0;
  for (size_t i = 0; i < printers.size(); ++i)
    commands += printers[i]->Counters().at("commands-executed") - before[i];
  for (int i = 0; i < n; ++i)
    table.Close(i + 1);
  if (failures > 0) std::printf("  (%d calls failed)\n", failures.load());
  return static_cast<double>(commands) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int protocol = argc > 2 ? std::atoi(argv[2]) : 1;
  std::printf(
      "devices, each with its printer over TCP (%s framing), state queries and receipts "
      "from a thread each, %.0f s per run:\n",
      protocol == 0 ? "old" : "alternative", seconds);
  // Holds the one-device rate for the ratio: 400 commands/s for one and 1400 for four print 3.50x;
  // when the one-device run returned 0, the ratio prints as 0.00.
  double one = 0;
  for (const int n : {1, 4, 8}) {
    const double rate = Run(n, protocol, seconds);
    if (n == 1) one = rate;
    std::printf("  %d device%s %8.0f commands/s  %.2fx one device\n", n, n == 1 ? " " : "s", rate,
                one > 0 ? rate / one : 0.0);
  }
  return 0;
}
