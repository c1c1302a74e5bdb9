// Receipts against the virtual printer, as a host makes them.
//
// 1. A receipt of 20 items, repeated, on each route: the serial line paced
//    like a 115200-baud line and TCP unpaced, both framings. Beside the time
//    per receipt stand the bytes it put on the wire both ways (the printer's
//    counters) and their wire-time limit (bytes x 10 / baud), so the ratio
//    shows what the driver adds to the line itself, and the printer's own
//    pacing against the baud (its counters). Printing takes no time
//    here, so the figures are the link's and the driver's. Then the driver
//    process's processor time (user and system, the log's writer included)
//    and its transport's system calls, per command the printer executed.
// 2. The long soak: receipts of 1 to 20 items over the four routes with the
//    soak test's faults (corrupted, lost and dropped answers), every receipt
//    checked in the printer's journal; per route and in all it prints
//    receipts, faults fired, duplicates, losses and time.
//
//   build/native/bench/fiscal_bench [receipts-per-route-for-1] [soak-receipts]
//   (defaults 20 and 10000; 0 leaves a part out)
//
// TESSAN_BENCH_EMU_ARGS adds arguments to every tessan-emu the bench starts,
// separated by blanks ("--http 47001": the printer's panel on).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DeviceCalls.h"
#include "base/Text.h"
#include "fpCommon/host/BaseProto.h"
#include "fpCommon/host/Device.h"
#include "fpCommon/host/DeviceTable.h"
#include "platform/ByteTransport.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "support/Emulator.h"
#include "support/ReceiptSoak.h"
#include "support/TestSupport.h"
#include "ufr.h"

using namespace tessan;

namespace {

constexpr int kBaud = 115200;

struct Route {
  bool serial;
  int protocol;
  const char* name;
};
constexpr Route kRoutes[] = {{false, 0, "TCP, old"},
                             {false, 1, "TCP, alternative"},
                             {true, 0, "serial, old"},
                             {true, 1, "serial, alternative"}};

std::string Config(const test::Emulator& emu, const Route& route, const test::TempDir& logs) {
  const std::string link =
      route.serial ? emu.ComParameters(route.protocol, kBaud) : emu.TcpParameters(route.protocol);
  // Frames logged, as a production log keeps them.
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogLevel>3</LogLevel><LogsFolderPath>" +
         logs.Path() + "</LogsFolderPath>" + link + "</Parameters></xmlConfig>";
}

// The host's side of one device.
class Host {
 public:
  Host(const std::string& config) : table_(DriverProtoClass(), platform::SystemClock()) {
    std::vector<char> reply(UFR_REPLY_BUFFER_SIZE);
    code_ = table_.Open(1, config, nullptr, nullptr, reply.data());
  }
  ~Host() { table_.Close(1); }
  int32_t InitCode() const { return code_; }
  int32_t Fiscal(const std::string& xml) { return bench::FiscalDocument(*table_.Find(1), xml); }

 private:
  TDeviceTable table_;
  int32_t code_ = -1;
};

std::string TwentyItems() {
  std::string items;
  int64_t total = 0;
  for (int i = 1; i <= 20; ++i) {
    const int64_t price = 1000 + 137 * i;
    items += Format(R"(<Item Name="Позиция %d" Quantity="1000" PricePerOne="%lld" )"
                    R"(Value="%lld" Department="1"><Taxes><Tax TaxRateIndex="1"/></Taxes></Item>)",
                    i, static_cast<long long>(price), static_cast<long long>(price));
    total += price;
  }
  return R"(<FiscalDocument DocType="Receipt"><Header><Operator Name="Кассир"/></Header>)"
         R"(<Receipt TaxType="0"><Items>)" +
         items +
         Format(R"(</Items><Payments><Payment Name="Наличные" TypeIndex="1" )"
                R"(Value="%lld"/></Payments></Receipt></FiscalDocument>)",
                static_cast<long long>(total));
}

std::unique_ptr<test::Emulator> StartPrinter(bool serial, bool paced) {
  test::Emulator::Options options;
  options.pty = serial;
  options.extra = {"--print-ms", "0", "--report-ms", "0"};
  if (paced) options.extra.insert(options.extra.end(), {"--baud", std::to_string(kBaud)});
  for (const std::string& arg : Split(platform::GetEnv("TESSAN_BENCH_EMU_ARGS"), ' ')) {
    if (!arg.empty()) options.extra.push_back(arg);
  }
  std::string error;
  auto emu = test::Emulator::Start(options, error);
  if (!emu) std::printf("no virtual printer: %s\n", error.c_str());
  return emu;
}

void TwentyItemReceipts(int runs) {
  std::printf("A receipt of 20 items, %d times per route (printing takes no time):\n", runs);
  const std::string receipt = TwentyItems();
  for (const Route& route : kRoutes) {
    auto emu = StartPrinter(route.serial, route.serial);
    if (!emu) return;
    test::TempDir logs;
    Host host(Config(*emu, route, logs));
    if (host.InitCode() != 0 || host.Fiscal(receipt) != 0) {  // opens the shift, warms up
      std::printf("  %-22s failed to start\n", route.name);
      continue;
    }
    const auto before = emu->Counters();
    int failures = 0;
    const int64_t cpuBefore = platform::ProcessCpuMicroseconds();
    const uint64_t callsBefore = platform::IoSystemCalls();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
      failures += host.Fiscal(receipt) != 0;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuUs = static_cast<double>(platform::ProcessCpuMicroseconds() - cpuBefore);
    const auto calls = static_cast<double>(platform::IoSystemCalls() - callsBefore);
    const auto after = emu->Counters();
    const double bytes = static_cast<double>(after.at("bytes-in") - before.at("bytes-in") +
                                             after.at("bytes-out") - before.at("bytes-out")) /
                         runs;
    const double commands =
        static_cast<double>(after.at("commands-executed") - before.at("commands-executed")) / runs;
    const double ms = seconds * 1000 / runs;
    std::printf("  %-22s %7.1f ms/receipt  %5.0f commands  %7.0f bytes", route.name, ms, commands,
                bytes);
    if (route.serial) {
      const double limitMs = bytes * 10.0 / kBaud * 1000;
      std::printf("  wire limit %6.1f ms  measured/limit %.2f", limitMs, ms / limitMs);
      // The printer's own pacing: the rate its paced runs went at, sending
      // and hearing, against the baud (100 % is the baud exactly).
      std::printf("  printer pace out %.2f%% in %.2f%%",
                  static_cast<double>(after.at("paced-rate-out-ppm")) / 1e4,
                  static_cast<double>(after.at("paced-rate-in-ppm")) / 1e4);
    } else {
      std::printf("  (unpaced)");
    }
    const double executed = std::max(1.0, commands * runs);
    std::printf("  cpu %.1f us/cmd  %.1f calls/cmd", cpuUs / executed, calls / executed);
    std::printf("%s\n", failures ? Format("  (%d failed)", failures).c_str() : "");
  }
}

void LongSoak(int receipts) {
  const int perRoute = std::max(1, receipts / 4);
  // The soak test's caps per 250 receipts, scaled; the old protocol's lost
  // answer (45 s each) once per 2500 receipts on TCP.
  const int scale = std::max(1, perRoute / 250);
  std::printf("\nThe soak: %d receipts of 1 to 20 items per route, faults as the soak test's:\n",
              perRoute);
  test::SoakFigures all;
  for (const Route& route : kRoutes) {
    auto emu = StartPrinter(route.serial, false);
    if (!emu) return;
    test::TempDir logs;
    Host host(Config(*emu, route, logs));
    if (host.InitCode() != 0) {
      std::printf("  %-22s failed to start\n", route.name);
      continue;
    }
    emu->Control(Format("seed %d", 101 + route.protocol + (route.serial ? 2 : 0)));
    emu->Control(Format("fault add corrupt:rate=0.02,count=%d", 60 * scale));
    emu->Control(Format("fault add close:rate=0.002,count=%d", 10 * scale));
    if (route.protocol == 1) {
      emu->Control(Format("fault add lose-answer:rate=0.01,count=%d", 15 * scale));
    } else if (!route.serial && perRoute >= 250) {
      emu->Control(
          Format("fault add lose-answer:rate=0.01,count=%d", std::max(1, perRoute / 2500)));
    }
    test::SoakOptions options;
    options.receipts = perRoute;
    options.seed = 7 + static_cast<uint64_t>(route.protocol);
    options.prefix = std::string(route.serial ? "S" : "T") + std::to_string(route.protocol) + "-";
    const test::SoakFigures f =
        test::RunReceiptSoak([&](const std::string& command) { return emu->Control(command); },
                             options, [&](const std::string& xml) { return host.Fiscal(xml); });
    std::printf("  %-22s %s\n", route.name, test::SoakLine(f).c_str());
    for (const std::string& p : f.problems)
      std::printf("    %s\n", p.c_str());
    all.receipts += f.receipts;
    all.done += f.done;
    all.failed += f.failed;
    all.repeats += f.repeats;
    all.duplicates += f.duplicates;
    all.losses += f.losses;
    all.strays += f.strays;
    all.faultsFired += f.faultsFired;
    all.commands += f.commands;
    all.seconds += f.seconds;
  }
  std::printf("  %-22s %s\n", "all", test::SoakLine(all).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const int soak = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (runs > 0) TwentyItemReceipts(runs);
  if (soak > 0) LongSoak(soak);
  return 0;
}
