// Log throughput: lines per second through TLog::Write with the writer
// thread on (the caller only formats and copies into the ring), and the
// peak memory of the process.
//
//   build/native/bench/log_bench [lines] [threads]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "fpCommon/log/Log.h"

int main(int argc, char** argv) {
  using namespace tessan;
  const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const auto folder = std::filesystem::temp_directory_path() / "tessan-log-bench";
  std::filesystem::remove_all(folder);

  TLog::Settings settings;
  settings.deviceNumber = 1;
  settings.folder = folder.string();
  settings.level = 3;
  TLog log(settings, platform::SystemClock());
  log.EndInitBlock();

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&log, lines, threads, t] {
      for (long i = t; i < lines; i += threads) {
        log.Writef(kLogSerial,
                   "Send CMD[11h{Запрос состояния ККТ}] Пароль[30] => 02 05 11 1E 00 00 00 0A %ld",
                   i);
      }
    });
  }
  for (auto& w : workers)
    w.join();
  const auto queued = std::chrono::steady_clock::now();
  log.Flush();
  const auto written = std::chrono::steady_clock::now();

  const double queueSeconds = std::chrono::duration<double>(queued - start).count();
  const double totalSeconds = std::chrono::duration<double>(written - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto bytes = std::filesystem::file_size(log.CurrentFileName());
  std::printf("lines: %ld, threads: %d, file: %.1f MB\n", lines, threads, bytes / 1048576.0);
  std::printf("TLog::Write (callers, writer thread on): %.0f lines/s\n", lines / queueSeconds);
  std::printf("to disk (until flushed):                 %.0f lines/s, %.1f MB/s\n",
              lines / totalSeconds, bytes / 1048576.0 / totalSeconds);
  std::printf("peak memory (max RSS): %.1f MB\n", usage.ru_maxrss / 1024.0);
  std::filesystem::remove_all(folder);
  return 0;
}
