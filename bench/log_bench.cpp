// Log throughput beside spdlog's asynchronous logger: the same lines from
// the same threads, one run each in this process. For each it prints the
// lines per second the callers achieve (until their last line is queued)
// and until everything is on disk, and then reads back every file and
// archive it left: bytes, whole lines, lines lost and lines broken (a line
// cut in two, as a rotation in the middle of a line would leave it).
//
//   build/native/bench/log_bench [lines] [threads] [rotate MB]
//
// The log rotates at 100 MB, its minimum; a smaller rotate size lifts the
// minimums so that a short run crosses many rotations. spdlog writes one
// file without rotation (a single file sink, the blocking policy, the
// default queue of 8192 messages). Built without spdlog, the comparison is
// skipped.
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fpCommon/log/Log.h"
#include "platform/Clock.h"

#if defined(TESSAN_BENCH_SPDLOG)
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The line of a status query as the link logs it at level 3, 141 bytes
// with its stamp, tag and indent.
constexpr std::string_view kText =
    "Send CMD[11h{Запрос состояния ККТ}] Пароль[30] => 02 05 11 1E 00 00 00 0A ";
constexpr std::string_view kTagAndIndent = " [SER]        ";
constexpr size_t kStampLength = 23;  // yyyy.mm.dd hh:nn:ss.zzz

struct Figures {
  double queueSeconds = 0;
  double totalSeconds = 0;
  int files = 0;
  uint64_t bytes = 0;      // everything in the files, headers included
  uint64_t lineBytes = 0;  // the bench's own lines, CR LF included
  uint64_t lines = 0;      // whole lines found
  uint64_t lost = 0;       // numbers never found whole
  uint64_t twice = 0;      // numbers found more than once
  uint64_t broken = 0;     // pieces of lines
  double peakMb = 0;       // the process's peak memory when the run ended
};

double PeakMemoryMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

bool IsStamp(std::string_view s) {
  static constexpr std::string_view kShape = "dddd.dd.dd dd:dd:dd.ddd";
  if (s.size() < kShape.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kShape[i] == 'd' ? !digit : s[i] != kShape[i]) return false;
  }
  return true;
}

// Counts the bench's lines in one file's content; other lines (the header,
// notes of the log itself) are passed over.
void Scan(std::string_view content, std::vector<uint8_t>& seen, Figures& f) {
  f.bytes += content.size();
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    const bool terminated = end != std::string_view::npos && !line.empty() && line.back() == '\r';
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (terminated) line.remove_suffix(1);
    const bool ours =
        line.find("Send CMD") != std::string_view::npos ||
        (IsStamp(line) && line.substr(kStampLength, kTagAndIndent.size()) == kTagAndIndent);
    if (!ours) continue;
    const size_t head = kStampLength + kTagAndIndent.size() + kText.size();
    bool whole = terminated && IsStamp(line) && line.size() > head &&
                 line.substr(kStampLength, kTagAndIndent.size()) == kTagAndIndent &&
                 line.substr(kStampLength + kTagAndIndent.size(), kText.size()) == kText;
    uint64_t number = 0;
    for (size_t i = head; whole && i < line.size(); ++i) {
      if (line[i] < '0' || line[i] > '9') whole = false;
      number = number * 10 + static_cast<uint64_t>(line[i] - '0');
    }
    if (!whole || number >= seen.size()) {
      ++f.broken;
      continue;
    }
    ++f.lines;
    f.lineBytes += line.size() + 2;
    if (seen[number]++ != 0) ++f.twice;
  }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The one member of an archive the log wrote, inflated; empty when the
// archive cannot be read (its lines then count as lost).
std::string Unzip(const fs::path& path) {
  const std::string zip = ReadAll(path);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) |
                                 static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<unsigned long>(u16(at + 2)) << 16; };
  if (zip.size() < 30 || u32(0) != 0x04034b50 || u16(8) != 8) return {};
  const unsigned long packed = u32(18);
  const unsigned long raw = u32(22);
  const size_t dataAt = 30 + u16(26) + u16(28);
  if (dataAt + packed > zip.size()) return {};
  std::string content(raw, '\0');
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + dataAt));
  zs.avail_in = static_cast<uInt>(packed);
  zs.next_out = reinterpret_cast<Bytef*>(content.data());
  zs.avail_out = static_cast<uInt>(raw);
  const int rc = inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  return rc == Z_STREAM_END && zs.total_out == raw ? content : std::string();
}

// Reads back every file and archive under the folder.
void Count(const fs::path& folder, long lines, Figures& f) {
  std::vector<uint8_t> seen(static_cast<size_t>(lines), 0);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++f.files;
    const bool zip = entry.path().extension() == ".zip";
    Scan(zip ? Unzip(entry.path()) : ReadAll(entry.path()), seen, f);
  }
  for (const uint8_t n : seen)
    f.lost += n == 0 ? 1 : 0;
}

// Runs the writers, each taking every threads-th number.
template <typename WriteLine>
void RunWriters(long lines, int threads, WriteLine write) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (long i = t; i < lines; i += threads)
        write(i);
    });
  }
  for (auto& w : workers)
    w.join();
}

Figures RunLog(const fs::path& folder, long lines, int threads, int64_t rotateMb) {
  using namespace tessan;
  TLog::Settings settings;
  settings.deviceNumber = 1;
  settings.folder = folder.string();
  settings.level = kLogSerial;
  settings.rotateSize = rotateMb * 1048576;
  settings.clampToMinimums = settings.rotateSize >= TLog::kMinRotateSize;
  Figures f;
  const auto start = Clock::now();
  auto log = std::make_unique<TLog>(settings, platform::SystemClock());
  log->EndInitBlock();
  RunWriters(lines, threads, [&](long i) {
    log->Writef(kLogSerial,
                "Send CMD[11h{Запрос состояния ККТ}] Пароль[30] => 02 05 11 1E 00 00 00 0A %ld", i);
  });
  const auto queued = Clock::now();
  log.reset();  // writes out everything and stops the writer's thread
  const auto written = Clock::now();
  f.queueSeconds = std::chrono::duration<double>(queued - start).count();
  f.totalSeconds = std::chrono::duration<double>(written - start).count();
  f.peakMb = PeakMemoryMb();
  Count(folder, lines, f);
  return f;
}

#if defined(TESSAN_BENCH_SPDLOG)
Figures RunSpdlog(const fs::path& folder, long lines, int threads) {
  Figures f;
  const auto start = Clock::now();
  auto pool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
  auto sink =
      std::make_shared<spdlog::sinks::basic_file_sink_mt>((folder / "spdlog.log").string(), true);
  auto logger = std::make_shared<spdlog::async_logger>("bench", sink, pool,
                                                       spdlog::async_overflow_policy::block);
  // The same line: stamp, tag and indent of level 3, CR LF.
  logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y.%m.%d %H:%M:%S.%e" + std::string(kTagAndIndent) + "%v", spdlog::pattern_time_type::local,
      "\r\n"));
  RunWriters(lines, threads, [&](long i) {
    logger->info("Send CMD[11h{{Запрос состояния ККТ}}] Пароль[30] => 02 05 11 1E 00 00 00 0A {}",
                 i);
  });
  const auto queued = Clock::now();
  logger->flush();
  logger.reset();
  pool.reset();  // the worker writes out the queue and ends
  sink.reset();
  const auto written = Clock::now();
  f.queueSeconds = std::chrono::duration<double>(queued - start).count();
  f.totalSeconds = std::chrono::duration<double>(written - start).count();
  f.peakMb = PeakMemoryMb();
  Count(folder, lines, f);
  return f;
}
#endif

void Print(const char* name, long lines, const Figures& f) {
  std::printf("%-24s %12.0f %12.0f %8.1f %6d %12llu %10llu %6llu %6llu %7llu\n", name,
              lines / f.queueSeconds, lines / f.totalSeconds,
              f.lineBytes / 1048576.0 / f.totalSeconds, f.files,
              static_cast<unsigned long long>(f.bytes), static_cast<unsigned long long>(f.lines),
              static_cast<unsigned long long>(f.lost), static_cast<unsigned long long>(f.twice),
              static_cast<unsigned long long>(f.broken));
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  const int64_t rotateMb = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 100;
  if (lines <= 0 || threads <= 0 || rotateMb <= 0) {
    std::fprintf(stderr, "usage: log_bench [lines] [threads] [rotate MB]\n");
    return 2;
  }
  // A folder of this process's own: benches of several checkouts may run at once.
  const fs::path root =
      fs::temp_directory_path() / ("tessan-log-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "log");
  fs::create_directories(root / "spdlog");

  std::printf("lines: %ld, threads: %d, rotate size: %lld MB\n", lines, threads,
              static_cast<long long>(rotateMb));
  std::printf("%-24s %12s %12s %8s %6s %12s %10s %6s %6s %7s\n", "", "callers/s", "to disk/s",
              "MB/s", "files", "bytes", "lines", "lost", "twice", "broken");
  const Figures log = RunLog(root / "log", lines, threads, rotateMb);
  Print("TLog", lines, log);
  int failed = log.lost + log.twice + log.broken > 0 ? 1 : 0;
#if defined(TESSAN_BENCH_SPDLOG)
  const Figures other = RunSpdlog(root / "spdlog", lines, threads);
  Print("spdlog async (block)", lines, other);
  if (other.lines > 0 &&
      other.lineBytes / other.lines != log.lineBytes / std::max<uint64_t>(log.lines, 1))
    std::printf("note: the lines differ in size (%llu and %llu bytes)\n",
                static_cast<unsigned long long>(log.lineBytes / std::max<uint64_t>(log.lines, 1)),
                static_cast<unsigned long long>(other.lineBytes / other.lines));
  std::printf("TLog / spdlog: callers %.2fx, to disk %.2fx\n",
              other.queueSeconds / log.queueSeconds, other.totalSeconds / log.totalSeconds);
#else
  std::printf("spdlog async: comparison skipped (built without spdlog)\n");
#endif
  std::printf("line: %llu bytes, peak memory after TLog (max RSS): %.1f MB\n",
              static_cast<unsigned long long>(log.lineBytes / std::max<uint64_t>(log.lines, 1)),
              log.peakMb);
  if (failed != 0) std::printf("TLOG LOST OR BROKE LINES\n");
  fs::remove_all(root);
  return failed;
}
