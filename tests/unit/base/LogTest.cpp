/*
 * Tests the TLog writer end to end against files in a temporary folder. It covers the line format
 * and level filter, and the init block that is copied to the top of each new file. It also covers
 * rotation by date and by size, archiving of old files into single-member ZIPs, and pruning of old
 * archives. ReadSingleZip reads the archives back with zlib, apart from the writer's own ZIP code.
 * Test clocks decide when midnight or a rotation comes. SteppingClock and GateClock let the tests
 * check ordering across threads, loss under bursts and the shutdown of TQueuedWriteFile's
 * background thread.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/log/QueuedWriteFile.h"
#include "fpCommon/log/ZipArchive.h"
#include "platform/Files.h"
#include "platform/Module.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

// Reads the single member of a ZIP archive with zlib, independently of the
// writer: checks signatures, sizes and CRC, and returns name and content.
bool ReadSingleZip(const fs::path& path, std::string& name, std::string& content) {
  // The whole archive is read into memory; a missing file gives an empty string and fails the size
  // check below.
  std::ifstream in(path, std::ios::binary);
  const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // ZIP fields are little-endian. Casting to unsigned char first stops bytes above 0x7F from
  // sign-extending into the higher bits.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) |
                                 static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<unsigned long>(u16(at + 2)) << 16; };
  // 30 bytes is the fixed local header and 22 the end record, so anything shorter cannot hold a
  // member. Method 8 at offset 8 is deflate, the only method this reader handles.
  if (zip.size() < 30 + 22 || u32(0) != 0x04034b50 || u16(8) != 8) return false;
  // Local header offsets 14, 18 and 22 hold the CRC-32, the compressed size and the uncompressed
  // size; offsets 26 and 28 hold the name and extra-field lengths.
  const unsigned long crc = u32(14);
  const unsigned long packed = u32(18);
  const unsigned long raw = u32(22);
  const unsigned nameLen = u16(26);
  const unsigned extraLen = u16(28);
  name = zip.substr(30, nameLen);
  // The data starts right after the header, the name and the extra field. For example, a 9-byte
  // name with no extra field puts it at offset 39.
  const size_t dataAt = 30 + nameLen + extraLen;
  // Rejects a stated compressed size that runs past the end of the file before zlib is given the
  // pointer.
  if (dataAt + packed > zip.size()) return false;
  content.assign(raw, '\0');
  z_stream zs{};
  // Negative window bits select raw deflate with no zlib wrapper, which is how ZIP stores member
  // data.
  inflateInit2(&zs, -MAX_WBITS);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + dataAt));
  zs.avail_in = static_cast<uInt>(packed);
  zs.next_out = reinterpret_cast<Bytef*>(content.data());
  zs.avail_out = static_cast<uInt>(raw);
  // The whole input and an output buffer of exactly the stated size are passed in one call. A
  // wrong size shows up as a code other than Z_STREAM_END or as a short total_out.
  const int rc = inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  // Assumes the archive has no comment, so the end record is the last 22 bytes. Its offset 10 is
  // the total entry count, which must be 1.
  const size_t endAt = zip.size() - 22;
  return rc == Z_STREAM_END && zs.total_out == raw &&
         crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(raw)) == crc &&
         u32(endAt) == 0x06054b50 && u16(endAt + 10) == 1;
}

class LogFiles : public ::testing::Test {
 protected:
  // clampToMinimums = false lets the tests use small rotate sizes and counts, which the next test
  // shows being raised otherwise. Tests pass 0 where they do not depend on size rotation.
  std::unique_ptr<TLog> MakeLog(int32_t level, int64_t rotateSize, int32_t count = 30) {
    TLog::Settings s;
    s.deviceNumber = 1;
    s.folder = dir.Path();
    s.level = level;
    s.rotateSize = rotateSize;
    s.rotateCount = count;
    s.clampToMinimums = false;
    return std::make_unique<TLog>(s, clock);
  }
  // Names start with the module base name and the device number, e.g. Tessan_1 when the module is
  // Tessan. Dated appends _ plus the given date and .log.
  std::string Stem() const { return dir.Path() + platform::ModuleBaseName() + "_1"; }
  std::string Dated(const char* date) const { return Stem() + "_" + date + ".log"; }
  // Archives go to one folder per module beside the logs, shared by every device number.
  std::string ArchiveFolder() const {
    return dir.Path() + platform::ModuleBaseName() + ".logs.archive/";
  }

  // A fixed virtual instant, so file names and stamps are known in advance and time moves only
  // when a test advances it.
  test::VirtualClock clock{EncodeDateTime({2026, 12, 5, 13, 40, 1, 250})};
  test::TempDir dir;
};

TEST_F(LogFiles, LineFormatLevelsAndInitBlock) {
  auto log = MakeLog(3, 0);
  log->Write(kLogSerial, "Send frame");
  log->Write(kLogPhysic, "byte during start-up");     // written: start-up logs verbosely
  log->Write(kLogOsFunc, "os call during start-up");  // collected, never written
  // Ending the init block switches from start-up verbosity to level 3, so the later PHY line is
  // filtered out.
  log->EndInitBlock();
  log->Write(kLogPhysic, "byte later");  // filtered
  log->Write(kLogWarning, "warning");
  log->Flush();
  const std::string text = test::ReadFile(Dated("2026-12-05"));
  ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
  // A line is the stamp to the millisecond, the bracketed tag, padding that differs by level, the
  // text and CRLF.
  EXPECT_NE(text.find("2026.12.05 13:40:01.250 [SER]        Send frame\r\n"), std::string::npos);
  EXPECT_NE(text.find("[WRN]  warning\r\n"), std::string::npos);
  EXPECT_NE(text.find("[PHY]          byte during start-up"), std::string::npos);
  EXPECT_EQ(text.find("byte later"), std::string::npos);
  // The file starts with the copy of the init block as it stood when the
  // file was made; after it come the lines that passed the filter.
  const size_t body = text.find("------------ copy of init block leave }");
  // The closing marker of the copy separates the init block from the filtered body that follows
  // it.
  ASSERT_NE(body, std::string::npos);
  // OSF lines are kept only in the in-memory init block, so none appear after the marker.
  EXPECT_EQ(text.find("[OSF]", body), std::string::npos);
  EXPECT_NE(log->InitBlock().find("os call during start-up"), std::string::npos);
  // Lines written after EndInitBlock are not added to the init block.
  EXPECT_EQ(log->InitBlock().find("warning"), std::string::npos);
}

TEST_F(LogFiles, SettingsBelowTheMinimumsAreRaisedAndSaidSo) {
  TLog::Settings s;
  s.deviceNumber = 2;
  s.folder = dir.Path();
  s.level = 0;
  s.rotateSize = 1024;
  s.rotateCount = 3;
  // clampToMinimums is left unset here, and each raised value is reported with an ALW line in the
  // new file.
  TLog log(s, clock);
  EXPECT_EQ(log.Level(), 3);
  log.Flush();
  const std::string text =
      test::ReadFile(dir.Path() + platform::ModuleBaseName() + "_2_2026-12-05.log");
  EXPECT_NE(text.find("[ALW]  settings parameter LogLevel value 0 increased to minimum value 3"),
            std::string::npos);
  EXPECT_NE(text.find("LogRotateSize value 1024 increased to minimum value 104857600"),
            std::string::npos);
  EXPECT_NE(text.find("LogRotateCount value 3 increased to minimum value 30"), std::string::npos);
}

TEST_F(LogFiles, MidnightStartsANewFileAndArchivesTheOldOne) {
  clock.Set(EncodeDateTime({2026, 12, 5, 23, 59, 59}));
  auto log = MakeLog(3, 0);
  log->Write(kLogAlways, "configuration line");
  log->EndInitBlock();
  log->Write(kLogExport, "before midnight");
  log->Flush();
  // Two seconds past 23:59:59 crosses into the next day. The next write starts a new dated file,
  // and the previous day's file is archived and removed.
  clock.Advance(2000);
  log->Write(kLogExport, "after midnight");
  log->Flush();

  EXPECT_FALSE(fs::exists(Dated("2026-12-05")));
  const std::string today = test::ReadFile(Dated("2026-12-06"));
  // The new day's file opens with a copy of the init block, so the configuration line written on
  // the day before appears again inside that copy.
  const size_t copy = today.find("++++++++++++ copy of init block enter {");
  ASSERT_NE(copy, std::string::npos);
  EXPECT_LT(today.find("configuration line"),
            today.find("------------ copy of init block leave }"));
  EXPECT_NE(today.find("after midnight"), std::string::npos);
  EXPECT_EQ(today.find("before midnight"), std::string::npos);

  // The archive is the log file name plus .zip, and its single member keeps the plain log file
  // name.
  const std::string zipName = fs::path(Dated("2026-12-05")).filename().string();
  std::string name;
  std::string content;
  ASSERT_TRUE(ReadSingleZip(ArchiveFolder() + zipName + ".zip", name, content));
  EXPECT_EQ(name, zipName);
  EXPECT_NE(content.find("before midnight"), std::string::npos);
}

TEST_F(LogFiles, SizeRotationRenamesArchivesAndContinuesWithTheInitBlock) {
  // A 2000-byte limit is passed by the 40 lines, so the current file rotates at least once within
  // the same day.
  auto log = MakeLog(3, 2000);
  log->Write(kLogAlways, "identification");
  log->EndInitBlock();
  for (int i = 0; i < 40; ++i)
    log->Writef(kLogExport, "line %02d of the first file", i);
  log->Flush();
  clock.Advance(1000);
  log->Write(kLogExport, "into the fresh file");
  log->Flush();

  std::vector<std::string> zips;
  for (const auto& e : fs::directory_iterator(ArchiveFolder())) {
    zips.push_back(e.path().filename().string());
  }
  ASSERT_FALSE(zips.empty());
  // Size-rotated archives carry the date and the hour and minute of the rotation after the stem,
  // here 1340 from the fixture clock.
  const std::string prefix = fs::path(Stem()).filename().string() + "_2026-12-05_1340";
  for (const auto& z : zips)
    EXPECT_EQ(z.rfind(prefix, 0), 0u) << z;
  const std::string current = test::ReadFile(Dated("2026-12-05"));
  EXPECT_NE(current.find("copy of init block enter"), std::string::npos);
  EXPECT_NE(current.find("identification"), std::string::npos);
  EXPECT_NE(current.find("into the fresh file"), std::string::npos);

  // Nothing is lost across the rotations: every line is in a file or an archive.
  std::string all = current;
  // Every archive must read back as a valid single-member ZIP before its content counts.
  for (const auto& z : zips) {
    std::string name;
    std::string content;
    ASSERT_TRUE(ReadSingleZip(ArchiveFolder() + z, name, content)) << z;
    all += content;
  }
  for (int i = 0; i < 40; ++i) {
    EXPECT_NE(all.find(Format("line %02d of the first file", i)), std::string::npos) << i;
  }
}

TEST_F(LogFiles, ArchiveCountKeepsTheNewest) {
  fs::create_directories(ArchiveFolder());
  const std::string base = fs::path(Stem()).filename().string();
  // 31 archives already exist against a count of 30. Starting the log must remove the oldest, day
  // 01, and keep day 02 onward.
  for (int day = 1; day <= 31; ++day) {
    test::WriteFile(ArchiveFolder() + Format("%s_2026-10-%02d.log.zip", base.c_str(), day), "x");
  }
  // A log of a log without device number must not take these for its own.
  test::WriteFile(ArchiveFolder() + base + "0_2026-01-01.log.zip", "other device");
  auto log = MakeLog(3, 0, 30);
  log->Write(kLogExport, "new file");
  log->Flush();
  EXPECT_FALSE(fs::exists(ArchiveFolder() + base + "_2026-10-01.log.zip"));
  EXPECT_TRUE(fs::exists(ArchiveFolder() + base + "_2026-10-02.log.zip"));
  EXPECT_TRUE(fs::exists(ArchiveFolder() + base + "0_2026-01-01.log.zip"));
}

// A clock that moves a millisecond each time it is read, from any thread.
class SteppingClock final : public platform::Clock {
 public:
  // Each call adds one millisecond, as a day fraction of 1/86400000, so no two calls give the same
  // instant. The atomic counter keeps this true across threads.
  TDateTime Now() override { return start_ + (++steps_) / 86400000.0; }
  // Reports the steps taken so far without taking a new one.
  int64_t MonotonicMs() override { return steps_; }
  void SleepMs(int64_t) override {}

 private:
  const TDateTime start_ = EncodeDateTime({2026, 12, 5, 9, 0, 0});
  std::atomic<int64_t> steps_{0};
};

// Four threads write 2000 lines each through a clock that never returns the same time twice. The
// stamps read back from the file must never decrease.
TEST_F(LogFiles, StampsOfSeveralThreadsFollowTheOrderOfTheLines) {
  SteppingClock stepping;
  TLog::Settings s;
  s.deviceNumber = 1;
  s.folder = dir.Path();
  s.level = 3;
  s.rotateSize = 0;
  s.clampToMinimums = false;
  auto log = std::make_unique<TLog>(s, stepping);
  log->EndInitBlock();
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i)
        log->Writef(kLogExport, "writer %d line %d", t, i);
    });
  }
  for (auto& w : writers)
    w.join();
  log->Flush();
  const std::string text = test::ReadFile(Dated("2026-12-05"));
  std::string previous;
  int lines = 0;
  // Visits each line start: the first stamp, then every CRLF followed by the date. The 23
  // characters there are the stamp down to milliseconds.
  for (size_t at = text.find("2026.12.05 "); at != std::string::npos;
       at = text.find("\r\n2026.12.05 ", at)) {
    if (text.compare(at, 2, "\r\n") == 0) at += 2;
    const std::string stamp = text.substr(at, 23);
    // The stamp is fixed width with the most significant field first, so string order is time
    // order, and equal stamps pass.
    ASSERT_LE(previous, stamp) << "line " << lines;
    previous = stamp;
    ++lines;
  }
  // Every one of the 8000 lines must be found, so none was lost or merged.
  EXPECT_EQ(lines, 4 * 2000);
}

TEST_F(LogFiles, TheInitBlockLimitCountsCharacters) {
  auto log = MakeLog(3, 0);  // a limit of 102400 characters
  const std::string cyrillic = [] {
    std::string text;
    for (int i = 0; i < 100; ++i)
      text += "ж";  // two bytes, one character
    return text;
  }();
  // About 81000 characters in 141000 bytes: within the limit.
  for (int i = 0; i < 600; ++i)
    log->Write(kLogAlways, cyrillic);
  // Still collecting after 600 lines: the limit has not been reached, because it counts characters
  // and not bytes.
  EXPECT_TRUE(log->CollectingInitBlock());
  EXPECT_EQ(log->InitBlock().find("abort by size"), std::string::npos);
  // 200 more lines pass the limit, so collection stops and the block ends with the abort notice.
  for (int i = 0; i < 200; ++i)
    log->Write(kLogAlways, cyrillic);
  EXPECT_FALSE(log->CollectingInitBlock());
  EXPECT_NE(log->InitBlock().find("copy of init block abort by size, try to increase RotateSize"),
            std::string::npos);
}

// The DOS date and time fields of a single-member archive's local header.
std::pair<unsigned, unsigned> ZipEntryTime(const std::string& path) {
  // Offsets 10 and 12 of the local header hold the DOS modification time and date; the pair
  // returns the date first.
  const std::string zip = test::ReadFile(path);
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at]) |
                                 static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  return {u16(12), u16(10)};
}

TEST_F(LogFiles, AnArchivedFileKeepsItsOwnTime) {
  const std::string old = Dated("2026-10-01");
  test::WriteFile(old, "from an earlier run\r\n");
  // Moves the file's time 40 days back from now, far from the virtual clock, so the test can tell
  // which time the archive entry was given.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
  // The time is read back the way the writer reads it, after any rounding by the file system.
  const DateTimeParts written = DecodeDateTime(*platform::FileModifiedTime(old));
  auto log = MakeLog(3, 0);
  log->Write(kLogExport, "a new file");
  log->Flush();
  const std::string zip = ArchiveFolder() + fs::path(old).filename().string() + ".zip";
  ASSERT_TRUE(fs::exists(zip));
  const auto [date, time] = ZipEntryTime(zip);
  // DOS dates keep years since 1980 in bits 9 and up, the month in bits 5 to 8 and the day below.
  // For example, 2026-10-01 gives (46<<9)|(10<<5)|1 = 23873. The time keeps the hour, the minute
  // and the seconds halved.
  EXPECT_EQ(date, static_cast<unsigned>(((written.year - 1980) << 9) | (written.month << 5) |
                                        written.day));
  EXPECT_EQ(time, static_cast<unsigned>((written.hour << 11) | (written.minute << 5) |
                                        (written.second / 2)));
}

TEST_F(LogFiles, AFileThatCannotBeArchivedHoldsUpNothingElse) {
  fs::create_directories(ArchiveFolder());
  const std::string base = fs::path(Stem()).filename().string();
  for (int day = 1; day <= 31; ++day) {
    test::WriteFile(ArchiveFolder() + Format("%s_2026-10-%02d.log.zip", base.c_str(), day), "x");
  }
  test::WriteFile(Dated("2026-11-01"), "cannot be packed\r\n");
  test::WriteFile(Dated("2026-11-02"), "packed\r\n");
  // Where the first file's archive would go stands a folder that is not empty.
  fs::create_directories(ArchiveFolder() + base + "_2026-11-01.log.zip/inside");
  // Starting the log archives the two old dated files and prunes the 31 archives down to the
  // count.
  auto log = MakeLog(3, 0, 30);
  log->Write(kLogExport, "new file");
  log->Flush();
  EXPECT_TRUE(fs::exists(Dated("2026-11-01")));  // kept for a later attempt
  EXPECT_FALSE(fs::exists(Dated("2026-11-02")));
  EXPECT_TRUE(fs::exists(ArchiveFolder() + base + "_2026-11-02.log.zip"));
  EXPECT_FALSE(fs::exists(ArchiveFolder() + base + "_2026-10-01.log.zip"));  // pruned all the same
  EXPECT_TRUE(fs::exists(ArchiveFolder() + base + "_2026-10-31.log.zip"));
}

// Folder names outside the system's ANSI code page: the log, its dated
// files, rotation and archives all go through UTF-8 names.
TEST_F(LogFiles, ACyrillicFolderTakesLogsRotationsAndArchives) {
  // The folder is not created here; the log must create it under its UTF-8 name.
  const std::string folder = dir.Path() + "Журнал кассы/";
  TLog::Settings s;
  s.deviceNumber = 1;
  s.folder = folder;
  s.level = 3;
  s.rotateSize = 2000;
  s.clampToMinimums = false;
  // One minute before midnight, then two minutes on. The 40 lines first rotate by size and then
  // the day changes, so the previous day is spread over several archives.
  clock.Set(EncodeDateTime({2026, 12, 5, 23, 59, 0}));
  auto log = std::make_unique<TLog>(s, clock);
  log->EndInitBlock();
  for (int i = 0; i < 40; ++i)
    log->Writef(kLogExport, "строка %02d первого файла", i);
  log->Flush();
  clock.Advance(120000);  // past midnight
  log->Write(kLogExport, "новый день");
  log->Flush();
  // The log is destroyed before its files are read back.
  log.reset();

  const std::string base = platform::ModuleBaseName() + "_1";
  std::ifstream today(platform::FsPath(folder + base + "_2026-12-06.log"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(today)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("новый день"), std::string::npos);
  std::string archived;
  for (const auto& e : fs::directory_iterator(
           platform::FsPath(folder + platform::ModuleBaseName() + ".logs.archive"))) {
    std::string name;
    std::string content;
    EXPECT_TRUE(ReadSingleZip(e.path(), name, content)) << platform::Utf8Path(e.path());
    archived += content;
  }
  // The previous day went into archives whole, across its rotation.
  for (int i = 0; i < 40; ++i)
    EXPECT_NE(archived.find(Format("строка %02d первого файла", i)), std::string::npos) << i;
}

TEST_F(LogFiles, BurstLargerThanTheRingLosesNothing) {
  auto log = MakeLog(3, 0);
  log->EndInitBlock();
  const int kLines = 4000;  // about 400 KB, four times the ring
  std::vector<std::thread> writers;
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        log->Writef(kLogExport, "writer %d line %05d ..........................................", t,
                    i);
      }
    });
  }
  for (auto& w : writers)
    w.join();
  log->Flush();
  const std::string text = test::ReadFile(Dated("2026-12-05"));
  for (int t = 0; t < 2; ++t) {
    size_t at = 0;
    for (int i = 0; i < kLines; ++i) {
      // Each search starts at the previous hit, so each writer's lines must appear in the order
      // written, with the other writer's lines allowed between them.
      at = text.find(Format("writer %d line %05d", t, i), at);
      ASSERT_NE(at, std::string::npos) << t << " " << i;  // present and in order
    }
  }
}

// A clock for the writer's thread: Now() moves a second per call and waits
// while the gate is shut, so the test decides when the thread gets on;
// MonotonicMs() moves a second per call too, and may open the gate.
class GateClock final : public platform::Clock {
 public:
  // openOnMonotonic_ decides whether reading the monotonic time opens the gate, or only Open()
  // does.
  explicit GateClock(bool openOnMonotonic) : openOnMonotonic_(openOnMonotonic) {}
  // Counts itself as waiting and wakes AwaitWaiter before blocking until the gate opens; each
  // returned instant is one second after the one before.
  TDateTime Now() override {
    std::unique_lock<std::mutex> guard(lock_);
    ++waiting_;
    waitingEvent_.notify_all();
    openEvent_.wait(guard, [this] { return open_; });
    --waiting_;
    return EncodeDateTime({2026, 12, 5, 12, 0, 0}) + (++calls_) / 86400.0;
  }
  int64_t MonotonicMs() override {
    std::lock_guard<std::mutex> guard(lock_);
    // With openOnMonotonic_ set, any caller opens the gate. The first queued-file test relies on
    // the writer reading this while it is being stopped.
    if (openOnMonotonic_) Open(guard);
    // Each call adds 1000 ms and SleepMs does nothing, so code that waits by measuring elapsed
    // time moves on without real sleeping.
    return monotonic_ += 1000;
  }
  void SleepMs(int64_t) override {}
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    Open(guard);
  }
  // Until a thread waits at the gate.
  void AwaitWaiter() {
    std::unique_lock<std::mutex> guard(lock_);
    waitingEvent_.wait(guard, [this] { return waiting_ > 0; });
  }

 private:
  // Taking the lock_guard as a parameter means it can only be called with lock_ already held.
  void Open(const std::lock_guard<std::mutex>&) {
    open_ = true;
    openEvent_.notify_all();
  }
  const bool openOnMonotonic_;
  std::mutex lock_;
  std::condition_variable openEvent_;
  std::condition_variable waitingEvent_;
  bool open_ = false;
  int waiting_ = 0;
  int calls_ = 0;
  int64_t monotonic_ = 0;
};

// Every file of the writer, archived or not, as one text.
std::string AllWritten(const std::string& folder, const std::string& archives) {
  // Only regular files are read at the top level; the archive folder below is handled separately.
  std::string all;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.is_regular_file()) all += test::ReadFile(e.path().string());
  }
  // The archive folder exists only once something has been archived.
  if (fs::exists(archives)) {
    for (const auto& e : fs::directory_iterator(archives)) {
      std::string name;
      std::string content;
      EXPECT_TRUE(ReadSingleZip(e.path().string(), name, content)) << e.path();
      all += content;
    }
  }
  return all;
}

TEST(QueuedWriteFile, StoppingWritesOutEverythingQueuedAcrossRotations) {
  test::TempDir dir;
  GateClock clock(true);  // the thread gets on once the writer is being stopped
  std::string lines;
  for (int i = 0; i < 60; ++i)
    lines += Format("line %02d ........................................................\r\n", i);
  {
    TQueuedWriteFile writer(dir.File("Tessan_1.log"), 0, 1000, 100000, 30, "Tessan", clock);
    writer.Write(lines.data(), lines.size());
    clock.AwaitWaiter();  // all queued, the thread held at its first flush
  }
  // The writer has been destroyed by now. Its stop opened the gate through MonotonicMs and had to
  // write out all 60 queued lines, whether they ended in the log or in archives.
  const std::string all = AllWritten(dir.Path(), dir.File("Tessan.logs.archive"));
  for (int i = 0; i < 60; ++i)
    EXPECT_NE(all.find(Format("line %02d ...", i)), std::string::npos) << i;
}

TEST(QueuedWriteFile, AThreadThatDoesNotStopIsLeftAfterTenSeconds) {
  test::TempDir dir;
  // Outlives the test: the thread that is left behind still uses it.
  static GateClock clock(false);
  const std::string line = "the last line\r\n";
  auto writer =
      std::make_unique<TQueuedWriteFile>(dir.File("Tessan_1.log"), 0, 0, 1000, 30, "Tessan", clock);
  writer->Write(line.data(), line.size());
  clock.AwaitWaiter();  // the thread hangs in its flush
  const int64_t before = clock.MonotonicMs();
  writer.reset();  // returns although the thread is still held
  const int64_t waited = clock.MonotonicMs() - before;
  // Every MonotonicMs call adds 1000, including the test's second read. The upper bound leaves
  // room for that and for the last step of the stop wait.
  EXPECT_GE(waited, TQueuedWriteFile::kStopWaitMs);
  EXPECT_LE(waited, TQueuedWriteFile::kStopWaitMs + 2000);

  // Once the disk answers again, the thread finishes on its own.
  clock.Open();
  // The dated name comes from GateClock's Now(), whose day is fixed.
  const std::string file = dir.File("Tessan_1_2026-12-05.log");
  // Polls for up to about ten seconds for the released thread to write the line.
  for (int i = 0; i < 1000 && test::ReadFile(file).find(line) == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(test::ReadFile(file).find(line), std::string::npos);
}

TEST(ZipArchive, StandardToolAcceptsTheArchive) {
  test::TempDir dir;
  std::string big;
  for (int i = 0; i < 20000; ++i)
    big += "log line " + std::to_string(i) + "\r\n";
  test::WriteFile(dir.File("a.log"), big);
  std::string error;
  ASSERT_TRUE(ZipSingleFile(dir.File("a.log.zip"), dir.File("a.log"), "a.log",
                            EncodeDateTime({2026, 12, 5, 10, 0, 0}), 6, error))
      << error;
  std::string name;
  std::string content;
  ASSERT_TRUE(ReadSingleZip(dir.File("a.log.zip"), name, content));
  EXPECT_EQ(content, big);
#if !defined(_WIN32)
  // Runs only where an unzip command is found; -t checks integrity, -q keeps it quiet, and exit
  // status 0 means no errors.
  if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq " + dir.File("a.log.zip") + " >/dev/null").c_str()), 0);
  }
#endif
}

TEST(InMemoryLog, KeepsFilteredRecords) {
  test::VirtualClock clock;
  // An in-memory log at level 3: after the init block, the Serial record passes and the Talk
  // record is filtered out.
  auto log = TLog::InMemory(3, clock);
  log->EndInitBlock();
  log->Write(kLogSerial, "kept");
  log->Write(kLogTalk, "dropped");
  ASSERT_EQ(log->Records().size(), 1u);
  EXPECT_EQ(log->Records()[0].text, "kept");
}

}  // namespace
}  // namespace tessan
