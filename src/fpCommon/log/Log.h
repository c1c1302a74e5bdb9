// The per-device log: one line per call with time stamp, level tag and
// indent, filtered by level, collected into the init block while the device
// starts, and queued to the background file writer.
//
// A line the level filter drops costs a comparison: it is neither formatted
// nor stamped. A line that passes is stamped and copied into the writer's
// ring under the log's lock, in pieces, without being assembled first.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "fpCommon/log/LogStamp.h"
#include "fpCommon/log/QueuedWriteFile.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace tessan {

// Log levels and what they carry.
enum LogLevel : int32_t {
  kLogWarning = -2,  // WRN: errors and warnings, always written
  kLogAlways = -1,   // ALW: configuration notes, reference lines
  kLogError = 0,     // ERR
  kLogExport = 1,    // EXP: calls of the exported functions
  kLogDevice = 2,    // DEV: all function calls
  kLogSerial = 3,    // SER: framed traffic
  kLogPhysic = 4,    // PHY: single bytes, trash, raw traffic
  kLogTalk = 5,      // TLK: verbose
  kLogOsFunc = 6,    // OSF: operating-system calls of the serial port
};

static_assert(kLogWarning == platform::kTraceWarning && kLogDevice == platform::kTraceDevice &&
                  kLogOsFunc == platform::kTraceSystemCalls,
              "the platform writes at the log's levels");

const char* LogLevelTag(int32_t level);

struct LogRecord {
  int32_t level;
  std::string text;
};

class TLog : public platform::TraceSink {
 public:
  static constexpr int32_t kMinLevel = 3;
  static constexpr int64_t kMinRotateSize = 104857600;
  static constexpr int32_t kMinRotateCount = 30;
  static constexpr size_t kRingSize = 102400;

  struct Settings {
    int32_t deviceNumber = -1;  // negative: no number in the file name
    std::string folder;         // LogsFolderPath; empty: beside the module
    int32_t rotateCount = kMinRotateCount;
    int64_t rotateSize = kMinRotateSize;
    int32_t level = kMinLevel;
    // Raise level, size and count to their minimums (always, except in tests
    // that need small files).
    bool clampToMinimums = true;
    // The file is opened for each of the writer's batches and closed after
    // it, so that an administrator may read, move or delete it meanwhile: a
    // moved or deleted file, or a removed folder, is made again at its path.
    // A batch gathers many lines, so the opening costs little per line.
    // While the file cannot be written, lines that find the ring full are
    // dropped instead of holding up the caller: a failing disk must not
    // stop the till (the failure reaches the error history instead).
    uint8_t writerOptions = TQueuedWriteFile::kDropOnError;
  };

  TLog(const Settings& settings, platform::Clock& clock);
  // A log that keeps its lines in memory instead of a file (tests, tools).
  static std::unique_ptr<TLog> InMemory(int32_t level, platform::Clock& clock);
  ~TLog() override;
  TLog(const TLog&) = delete;
  TLog& operator=(const TLog&) = delete;

  // Filters, formats and queues one line. Safe from any thread. Texts are UTF-8.
  void Write(int32_t level, std::string_view text) override;
  void Writef(int32_t level, const char* fmt, ...) TESSAN_PRINTF(3, 4);
  // For the driver's own single-byte Cyrillic texts.
  void WriteCp1251(int32_t level, std::string_view text);

  int32_t Level() const override { return level_; }
  // Whether a line of the level would be kept now: up to the configured
  // level, and up to level 5 (every level into the init block) while the
  // device starts. For callers that skip building a line nobody keeps.
  bool Takes(int32_t level) const { return Passes(level); }
  void EndInitBlock();
  bool CollectingInitBlock() const;
  std::string InitBlock() const;

  // Waits until every queued line is in the file.
  void Flush();
  // Told, on the writer's thread, when writing the file starts to fail; see
  // TQueuedWriteFile::SetFailureListener. Clear it before freeing what it
  // refers to.
  void SetWriteFailureListener(TQueuedWriteFile::FailureListener listener);
  // Base file name (…/Tessan_1.log) and the dated file being written.
  std::string FileName() const;
  std::string CurrentFileName() const;
  std::string ArchiveFolder() const;

  // Lines of an in-memory log that passed the filter.
  std::vector<LogRecord> Records() const;
  std::string RecordsText() const;  // every text, one per line

 private:
  TLog(int32_t level, platform::Clock& clock);
  // Whether a line of the level can reach the file or the init block; read
  // without the lock, and again under it.
  bool Passes(int32_t level) const {
    return level <= level_ || collecting_.load(std::memory_order_relaxed);
  }
  void WriteCollecting(int32_t level, std::string_view text);

  platform::Clock& clock_;
  int32_t level_;
  std::unique_ptr<TQueuedWriteFile> writer_;
  mutable std::mutex lock_;
  std::atomic<bool> collecting_{true};  // changed under lock_
  TLogStamp stamp_;
  std::string initBlock_;
  size_t initBlockChars_ = 0;          // characters, not bytes, of initBlock_
  size_t initBlockLimit_ = kRingSize;  // in characters
  std::vector<LogRecord> memory_;
};

}  // namespace tessan
