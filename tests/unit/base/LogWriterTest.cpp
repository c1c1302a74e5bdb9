// The log's fast path: lines the filter drops cost no formatting, stamps
// made from a kept second, a writer that keeps its file open and rotates
// only between lines, and gets over a failing file without losing lines.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/log/LogStamp.h"
#include "fpCommon/log/QueuedWriteFile.h"
#include "platform/Module.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

// Virtual time that counts how often the test's own thread reads it (the
// log writer's thread reads it too, for the day's file name).
class CountingClock final : public platform::Clock {
 public:
  explicit CountingClock(TDateTime start) : time_(start) {}
  TDateTime Now() override {
    if (std::this_thread::get_id() == owner_) ++nowReads;
    return time_.Now();
  }
  int64_t MonotonicMs() override {
    if (std::this_thread::get_id() == owner_) ++monotonicReads;
    return time_.MonotonicMs();
  }
  void SleepMs(int64_t ms) override { time_.SleepMs(ms); }
  int Reads() const { return nowReads + monotonicReads; }

  test::VirtualClock time_;
  std::atomic<int> nowReads{0};
  std::atomic<int> monotonicReads{0};

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
};

// The one member of an archive the log wrote, inflated.
std::string Unzip(const std::string& path) {
  const std::string zip = test::ReadFile(path);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) |
                                 static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<unsigned long>(u16(at + 2)) << 16; };
  if (zip.size() < 30 || u32(0) != 0x04034b50) return {};
  std::string content(u32(22), '\0');
  z_stream zs{};
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + 30 + u16(26) + u16(28)));
  zs.avail_in = static_cast<uInt>(u32(18));
  zs.next_out = reinterpret_cast<Bytef*>(content.data());
  zs.avail_out = static_cast<uInt>(content.size());
  inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  return content;
}

// The content of every file a writer left, archived or not, oldest first
// (the names sort by their stamps; the day's file is the newest).
std::vector<std::string> FilesInOrder(const std::string& folder, const std::string& archives) {
  std::vector<std::pair<std::string, std::string>> named;
  if (fs::exists(archives)) {
    for (const auto& e : fs::directory_iterator(archives)) {
      std::string name = e.path().filename().string();
      name = name.substr(0, name.size() - 4);  // .zip
      named.emplace_back(name, Unzip(e.path().string()));
    }
  }
  std::vector<std::string> current;  // none when the last write ended in a rotation
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) current.push_back(test::ReadFile(e.path().string()));
  }
  // A rotated name carries a time after the date: …_2026-12-05_134001[_n].log
  auto key = [](const std::string& name) {
    const size_t n = name.rfind('_');
    const std::string tail = name.substr(n + 1, name.size() - n - 5);
    return tail.size() < 4 ? name.substr(0, n) + "_" + std::string(3 - tail.size(), '0') + tail
                           : name + "_000";
  };
  std::sort(named.begin(), named.end(),
            [&](const auto& a, const auto& b) { return key(a.first) < key(b.first); });
  std::vector<std::string> out;
  out.reserve(named.size() + current.size());
  for (auto& [name, content] : named)
    out.push_back(std::move(content));
  out.insert(out.end(), current.begin(), current.end());
  return out;
}

TEST(LogWriter, ARotationNeverCutsALine) {
  // A ring of 100 bytes wraps inside lines of every length, and one line is
  // longer than the ring: each must stay whole in the file it started in.
  std::vector<std::string> lines;
  lines.reserve(40);
  for (int i = 0; i < 40; ++i)
    lines.push_back(Format("line %02d ", i) + std::string(10 + (i * 7) % 50, '.') + "\r\n");
  lines[17] = "line 17 " + std::string(250, '#') + "\r\n";
  for (const uint8_t options : {uint8_t{0}, uint8_t{TQueuedWriteFile::kSynchronous},
                                uint8_t{TQueuedWriteFile::kKeepOpen}}) {
    SCOPED_TRACE(static_cast<int>(options));
    test::TempDir dir;
    test::VirtualClock clock(EncodeDateTime({2026, 12, 5, 13, 40, 1}));
    {
      TQueuedWriteFile writer(dir.File("Tessan_1.log"), options, 150, 100, 30, "Tessan", clock);
      for (const std::string& line : lines)
        writer.Write(line.data(), line.size());
    }
    const std::vector<std::string> files =
        FilesInOrder(dir.Path(), dir.File("Tessan.logs.archive"));
    EXPECT_GT(files.size(), 5u);
    std::string all;
    for (const std::string& content : files) {
      ASSERT_EQ(content.rfind("\xEF\xBB\xBF", 0), 0u);
      const std::string body = content.substr(3);
      // Starts with a line and ends with its end.
      EXPECT_EQ(body.rfind("line ", 0), 0u) << body;
      EXPECT_EQ(body.substr(body.size() - 2), "\r\n") << body;
      all += body;
    }
    std::string expected;
    for (const std::string& line : lines)
      expected += line;
    EXPECT_EQ(all, expected);
  }
}

TEST(LogWriter, StoppingWritesOutEveryLineOfAFileKeptOpen) {
  test::TempDir dir;
  test::VirtualClock clock(EncodeDateTime({2026, 12, 5, 13, 40, 1}));
  TLog::Settings s;
  s.deviceNumber = 1;
  s.folder = dir.Path();
  s.level = 3;
  s.rotateSize = 0;
  s.clampToMinimums = false;
  s.writerOptions = TQueuedWriteFile::kKeepOpen;
  auto log = std::make_unique<TLog>(s, clock);
  log->EndInitBlock();
  log->Write(kLogExport, "before the first flush");
  log->Flush();  // the file is open from here on
  std::vector<std::thread> writers;
  writers.reserve(2);
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i)
        log->Writef(kLogExport, "writer %d line %04d", t, i);
    });
  }
  for (auto& w : writers)
    w.join();
  log.reset();  // no flush: stopping alone must write everything out

  const std::string text =
      test::ReadFile(dir.Path() + platform::ModuleBaseName() + "_1_2026-12-05.log");
  EXPECT_NE(text.find("before the first flush"), std::string::npos);
  for (int t = 0; t < 2; ++t) {
    size_t at = 0;
    for (int i = 0; i < 3000; ++i) {
      at = text.find(Format("writer %d line %04d\r\n", t, i), at);
      ASSERT_NE(at, std::string::npos) << t << " " << i;
    }
  }
}

TEST(LogWriter, AFileThatFailsIsOpenedAgainAndLosesNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that fails every write";
  test::TempDir dir;
  test::VirtualClock clock(EncodeDateTime({2026, 12, 5, 13, 40, 1}));
  const std::string dated = dir.File("Tessan_1_2026-12-05.log");
  // The day's file is a disk that is full: every write fails.
  fs::create_symlink("/dev/full", dated);
  TQueuedWriteFile writer(dir.File("Tessan_1.log"), TQueuedWriteFile::kKeepOpen, 0, 1000, 30,
                          "Tessan", clock);
  const std::string first = "queued while the disk is full\r\n";
  writer.Write(first.data(), first.size());
  writer.WaitFlushed();
  ASSERT_TRUE(writer.InError());
  EXPECT_EQ(writer.ErrorText(), "Cannot write log file " + dated);

  fs::remove(dated);  // room again
  const std::string second = "written after the disk came back\r\n";
  writer.Write(second.data(), second.size());
  writer.WaitFlushed();
  EXPECT_FALSE(writer.InError()) << writer.ErrorText();
  // A fresh file, opened anew: the header, then both lines.
  EXPECT_EQ(test::ReadFile(dated), "\xEF\xBB\xBF" + first + second);
}

// The device's log on a disk that fails: callers are never held up (what
// does not fit the ring is dropped, whole lines only), and the failure is
// told once, not on every retry.
TEST(LogWriter, AFailingDiskHoldsUpNoCallerAndIsToldOnce) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that fails every write";
  test::TempDir dir;
  test::VirtualClock clock(EncodeDateTime({2026, 12, 5, 13, 40, 1}));
  const std::string dated = dir.File("Tessan_1_2026-12-05.log");
  fs::create_symlink("/dev/full", dated);
  TQueuedWriteFile writer(dir.File("Tessan_1.log"), TQueuedWriteFile::kDropOnError, 0, 1000, 30,
                          "Tessan", clock);
  std::mutex lock;
  std::vector<std::string> told;
  writer.SetFailureListener([&](const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    told.push_back(text);
  });
  for (int i = 0; i < 200; ++i) {
    const std::string line = Format("line %03d while the disk is full ..........\r\n", i);
    writer.Write(line.data(), line.size());
  }
  writer.WaitFlushed();
  ASSERT_TRUE(writer.InError());
  {
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Cannot write log file " + dated);
  }

  fs::remove(dated);  // room again: the next retry writes out what was kept
  writer.WaitFlushed();
  EXPECT_FALSE(writer.InError()) << writer.ErrorText();
  const std::string back = "written after the disk came back\r\n";
  writer.Write(back.data(), back.size());
  writer.WaitFlushed();
  const std::string text = test::ReadFile(dated);
  EXPECT_EQ(text.rfind("\xEF\xBB\xBFline ", 0), 0u);
  EXPECT_NE(text.find(back), std::string::npos);
  // What was kept of the lines is whole lines.
  for (size_t at = 3; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    EXPECT_TRUE(line.rfind("line ", 0) == 0 || line + "\r\n" == back) << line;
    at = end + 2;
  }
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(told.size(), 1u);
}

TEST(LogWriter, LinesTheFilterDropsAreNeitherStampedNorFormatted) {
  test::TempDir dir;
  CountingClock clock(EncodeDateTime({2026, 12, 5, 13, 40, 1}));
  TLog::Settings s;
  s.deviceNumber = 1;
  s.folder = dir.Path();
  s.level = 3;
  s.clampToMinimums = false;
  TLog log(s, clock);
  log.Write(kLogOsFunc, "while the device starts every line is collected");
  EXPECT_GT(clock.Reads(), 0);
  log.EndInitBlock();

  const int before = clock.Reads();
  for (int i = 0; i < 100; ++i) {
    log.Write(kLogPhysic, "a byte");
    log.Writef(kLogTalk, "talk %d", i);
    log.WriteCp1251(kLogOsFunc, "\xC2\xFB\xE7\xEE\xE2");
  }
  EXPECT_EQ(clock.Reads(), before);
  log.Write(kLogSerial, "a frame");
  EXPECT_GT(clock.Reads(), before);
  log.Flush();
  const std::string text =
      test::ReadFile(dir.Path() + platform::ModuleBaseName() + "_1_2026-12-05.log");
  EXPECT_NE(text.find("a frame"), std::string::npos);
  EXPECT_EQ(text.find("a byte"), std::string::npos);
  EXPECT_EQ(text.find("talk"), std::string::npos);
}

TEST(LogStamp, FollowsTheClockAcrossSecondsDaysAndYears) {
  CountingClock clock(EncodeDateTime({2026, 12, 31, 23, 59, 58, 990}));
  TLogStamp stamp;
  struct Step {
    int64_t advanceMs;
    const char* stamp;
  };
  const Step steps[] = {
      {0, "2026.12.31 23:59:58.990"},    {9, "2026.12.31 23:59:58.999"},
      {1, "2026.12.31 23:59:59.000"},    {0, "2026.12.31 23:59:59.000"},
      {998, "2026.12.31 23:59:59.998"},  {1, "2026.12.31 23:59:59.999"},
      {1, "2027.01.01 00:00:00.000"},    {1, "2027.01.01 00:00:00.001"},
      {2500, "2027.01.01 00:00:02.501"},
  };
  for (const Step& step : steps) {
    clock.time_.Advance(step.advanceMs);
    EXPECT_EQ(stamp.Render(clock), step.stamp) << step.advanceMs;
    EXPECT_EQ(stamp.Render(clock), FormatDateTime("yyyy.mm.dd hh:nn:ss.zzz", clock.time_.Now()));
  }
  // Within a second the wall clock is read once.
  const int reads = clock.nowReads;
  for (int i = 0; i < 100; ++i) {
    clock.time_.Advance(i < 99 ? 1 : 0);
    stamp.Render(clock);
  }
  EXPECT_LE(clock.nowReads - reads, 1);
}

TEST(LogStamp, AClockSetBackShowsFromTheNextSecondAndDriftKeepsTheOrder) {
  test::VirtualClock clock(EncodeDateTime({2026, 12, 5, 12, 0, 0, 500}));
  TLogStamp stamp;
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 12:00:00.500");
  // Set back by an hour: the second under way ends on the old time.
  clock.Set(EncodeDateTime({2026, 12, 5, 11, 0, 0, 700}));
  clock.Advance(100);
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 12:00:00.600");
  clock.Advance(400);
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 11:00:01.200");
  clock.Advance(799);
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 11:00:01.999");
  // The wall clock has fallen 3 ms behind the monotonic one: its next
  // reading would step back, and the stamp holds instead.
  clock.Set(EncodeDateTime({2026, 12, 5, 11, 0, 1, 996}));
  clock.Advance(1);
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 11:00:01.999");
  clock.Advance(5);
  EXPECT_EQ(stamp.Render(clock), "2026.12.05 11:00:02.002");
}

}  // namespace
}  // namespace tessan
