// Link throughput against the virtual printer: state queries per second and
// bytes on the wire per query, for both framings, over TCP without pacing
// and over a pseudo-terminal paced like a 115200-baud line. Beside each
// paced figure stands the wire-time limit (bytes x 10 / baud), so the ratio
// shows the driver's own overhead. For each route: the driver process's
// processor time per query (user and system, the log's writer included) and
// the system calls its transport made per query, with the frames logged at
// the default level 3 and at level 5 (every field decoded).
//
//   build/native/bench/link_bench [tcp-queries] [serial-queries]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Tessan.drv/decoder/FrameLog.h"
#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/ByteTransport.h"
#include "platform/Process.h"
#include "support/Emulator.h"

using namespace tessan;

namespace {

void Run(const char* transport, uint8_t protocol, int queries, int baud, int level) {
  const bool serial = baud > 0;
  test::Emulator::Options options;
  options.pty = serial;
  if (serial) options.extra = {"--baud", std::to_string(baud)};
  // TESSAN_BENCH_TRACE=FILE keeps the printer's traffic trace for a look.
  if (const std::string trace = platform::GetEnv("TESSAN_BENCH_TRACE"); !trace.empty()) {
    options.extra.insert(options.extra.end(), {"--trace", trace});
  }
  std::string error;
  auto emu = test::Emulator::Start(options, error);
  if (!emu) {
    std::printf("%s: %s\n", transport, error.c_str());
    return;
  }
  const auto folder = std::filesystem::temp_directory_path() / "tessan-link-bench";
  TLog::Settings settings;
  settings.deviceNumber = 1;
  settings.folder = folder.string();
  settings.level = level;  // frames logged, as a production log does
  TLog log(settings, platform::SystemClock());
  log.EndInitBlock();
  TFrameLog frames(log);
  std::unique_ptr<TLowLvl> link;
  if (serial) {
    link = std::make_unique<TLowLvlCOM>(emu->ComPort(), protocol, log, 30, baud,
                                        platform::SystemClock(), &frames);
  } else {
    link = std::make_unique<TLowLvlTCP>("127.0.0.1", protocol, log, 30, emu->TcpPort(),
                                        platform::SystemClock(), &frames);
  }
  TUFRresult result;
  link->SendCommand(0x11, {}, result);  // connect and warm up
  const auto before = emu->Counters();
  const auto start = std::chrono::steady_clock::now();
  const int64_t cpuBefore = platform::ProcessCpuMicroseconds();
  const uint64_t callsBefore = platform::IoSystemCalls();
  int failures = 0;
  for (int i = 0; i < queries; ++i) {
    if (!link->SendCommand(0x11, {}, result)) ++failures;
  }
  log.Flush();  // the writer's work belongs to the queries
  const double cpuUs =
      static_cast<double>(platform::ProcessCpuMicroseconds() - cpuBefore) / queries;
  const double calls = static_cast<double>(platform::IoSystemCalls() - callsBefore) / queries;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto after = emu->Counters();
  const double bytes = static_cast<double>(after.at("bytes-in") - before.at("bytes-in") +
                                           after.at("bytes-out") - before.at("bytes-out")) /
                       queries;
  std::printf("%-18s %-11s log %d  %7.0f cmd/s  %5.1f bytes/cmd  cpu %5.1f us/cmd  %4.1f calls/cmd",
              transport, protocol == 0 ? "old" : "alternative", level, queries / seconds, bytes,
              cpuUs, calls);
  if (serial) {
    const double limit = bytes * 10.0 / baud;  // seconds per command on the wire
    std::printf("  wire limit %6.0f cmd/s  measured/limit %.2f", 1.0 / limit,
                (queries / seconds) / (1.0 / limit));
  }
  std::printf("%s\n", failures ? Format("  (%d failed)", failures).c_str() : "");
  link.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const int tcpQueries = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int serialQueries = argc > 2 ? std::atoi(argv[2]) : 500;
  std::printf("state query (11h) round trips against tessan-emu\n");
  for (const int level : {3, 5}) {
    for (uint8_t protocol : {0, 1})
      Run("TCP, unpaced", protocol, tcpQueries, 0, level);
  }
  for (const int level : {3, 5}) {
    for (uint8_t protocol : {0, 1})
      Run("pty, paced 115200", protocol, serialQueries, 115200, level);
  }
  return 0;
}
