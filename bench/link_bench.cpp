// Link throughput against the virtual printer: state queries per second and
// bytes on the wire per query, for both framings, over TCP without pacing
// and over a pseudo-terminal paced like a 115200-baud line. Beside each
// paced figure stands the wire-time limit (bytes x 10 / baud), so the ratio
// shows the driver's own overhead.
//
//   build/native/bench/link_bench [tcp-queries] [serial-queries]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "fpCommon/base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Process.h"
#include "platform/TcpClient.h"

using namespace tessan;

namespace {

struct Emu {
  platform::ChildProcess process;
  uint16_t tcp = 0;
  uint16_t control = 0;
};

bool StartEmu(Emu& emu, const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"--tcp", "0", "--control", "0"};
  // TESSAN_BENCH_TRACE=FILE keeps the printer's traffic trace for a look.
  if (const std::string trace = platform::GetEnv("TESSAN_BENCH_TRACE"); !trace.empty()) {
    args.insert(args.end(), {"--trace", trace});
  }
  args.insert(args.end(), extra.begin(), extra.end());
  if (!emu.process.Start(TESSAN_EMU_PATH, args)) return false;
  std::string line;
  while (emu.process.ReadLine(line, 10000) && line != "ready") {
    if (line.rfind("tcp-port ", 0) == 0)
      emu.tcp = static_cast<uint16_t>(std::atoi(line.c_str() + 9));
    if (line.rfind("control-port ", 0) == 0) {
      emu.control = static_cast<uint16_t>(std::atoi(line.c_str() + 13));
    }
  }
  return line == "ready";
}

std::map<std::string, long long> Counters(uint16_t port) {
  auto client = platform::TcpClient::Create("127.0.0.1", port, 5000, true);
  client->Connect();
  const std::string request = "counters\n";
  client->WriteAll(reinterpret_cast<const uint8_t*>(request.data()), request.size());
  std::map<std::string, long long> counters;
  std::string line;
  while (true) {
    const char c = static_cast<char>(client->ReadByte(5000));
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "ok") break;
    const size_t space = line.find(' ');
    if (space != std::string::npos)
      counters[line.substr(0, space)] = std::atoll(line.c_str() + space + 1);
    line.clear();
  }
  return counters;
}

void Run(const char* transport, uint8_t protocol, int queries, int baud) {
  Emu emu;
  const auto ptyDir = std::filesystem::temp_directory_path() / "tessan-link-bench";
  std::filesystem::create_directories(ptyDir);
  std::vector<std::string> extra;
  const bool serial = baud > 0;
  if (serial) {
    extra = {"--pty", (ptyDir / "com").string(), "--baud", std::to_string(baud)};
    platform::SetEnv("TESSAN_COM5", (ptyDir / "com").string());
  }
  if (!StartEmu(emu, extra)) {
    std::printf("%s: tessan-emu did not start\n", transport);
    return;
  }
  TLog::Settings settings;
  settings.deviceNumber = 1;
  settings.folder = (ptyDir / "log").string();
  settings.level = 3;  // frames logged, as a production log does
  TLog log(settings);
  log.EndInitBlock();
  std::unique_ptr<TLowLvl> link;
  if (serial) {
    link = std::make_unique<TLowLvlCOM>(5, protocol, log, 30, baud);
  } else {
    link = std::make_unique<TLowLvlTCP>("127.0.0.1", protocol, log, 30, emu.tcp);
  }
  TUFRresult result;
  link->SendCommand(0x11, {}, result);  // connect and warm up
  const auto before = Counters(emu.control);
  const auto start = std::chrono::steady_clock::now();
  int failures = 0;
  for (int i = 0; i < queries; ++i) {
    if (!link->SendCommand(0x11, {}, result)) ++failures;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto after = Counters(emu.control);
  const double bytes = static_cast<double>(after.at("bytes-in") - before.at("bytes-in") +
                                           after.at("bytes-out") - before.at("bytes-out")) /
                       queries;
  std::printf("%-22s %-11s %8.0f cmd/s  %6.1f bytes/cmd", transport,
              protocol == 0 ? "old" : "alternative", queries / seconds, bytes);
  if (serial) {
    const double limit = bytes * 10.0 / baud;  // seconds per command on the wire
    std::printf("  wire limit %6.0f cmd/s  measured/limit %.2f", 1.0 / limit,
                (queries / seconds) / (1.0 / limit));
  }
  std::printf("%s\n", failures ? Format("  (%d failed)", failures).c_str() : "");
  link.reset();
  emu.process.Stop();
  std::filesystem::remove_all(ptyDir);
}

}  // namespace

int main(int argc, char** argv) {
  const int tcpQueries = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int serialQueries = argc > 2 ? std::atoi(argv[2]) : 500;
  std::printf("state query (11h) round trips against tessan-emu\n");
  for (uint8_t protocol : {0, 1})
    Run("TCP, unpaced", protocol, tcpQueries, 0);
  for (uint8_t protocol : {0, 1})
    Run("pty, paced 115200", protocol, serialQueries, 115200);
  return 0;
}
