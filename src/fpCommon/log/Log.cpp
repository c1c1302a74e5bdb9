#include "fpCommon/log/Log.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/DateTime.h"
#include "base/Encoding.h"
#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "platform/Module.h"

namespace tessan {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kHeaderHead =
    "\xEF\xBB\xBF\r\n"
    "++++++++++++ copy of init block enter { ++++++++++++++++++++++++++++++++++++++\r\n\r\n";
constexpr const char* kHeaderTail =
    "\r\n------------ copy of init block leave } --------------------------------------\r\n\r\n";

// Characters of a UTF-8 text (its bytes that start a character).
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The first limit characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, size_t limit) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == limit)
      return text.substr(0, i);
  }
  return text;
}

// The log file's name: the module's name with ".log", numbered per device.
std::string LogFileName(int32_t deviceNumber) {
  std::string name = platform::ModuleBaseName();
  if (deviceNumber >= 0) name += "_" + std::to_string(deviceNumber);
  return name + ".log";
}

// The folder for the log: the configured one when it exists or can be
// created, else the module's own folder.
std::string LogFolder(const std::string& configured) {
  if (!configured.empty()) {
    std::string folder = platform::ExpandEnvironment(configured);
    folder = Utf8Prefix(folder, 260);  // characters, not bytes
    std::error_code ec;
    const std::filesystem::path path = platform::FsPath(folder);
    if (std::filesystem::is_directory(path, ec) || std::filesystem::create_directories(path, ec)) {
      const char last = folder.back();
      if (last != '/' && last != '\\')
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';
      return folder;
    }
  }
  return platform::ModuleDir();
}

// What follows the stamp: " [TAG] " and the indent, 2 × max(level, 0) + 1
// blanks.
std::string LinePrefix(int32_t level) {
  std::string prefix = " [";
  prefix += LogLevelTag(level);
  prefix += "] ";
  prefix.append(2 * static_cast<size_t>(std::max(level, 0)) + 1, ' ');
  return prefix;
}

// The prefixes of the named levels, made once.
std::string_view KnownLinePrefix(int32_t level) {
  static const std::array<std::string, kLogOsFunc - kLogWarning + 1> prefixes = [] {
    std::array<std::string, kLogOsFunc - kLogWarning + 1> all;
    for (int32_t l = kLogWarning; l <= kLogOsFunc; ++l)
      all[static_cast<size_t>(l - kLogWarning)] = LinePrefix(l);
    return all;
  }();
  return prefixes[static_cast<size_t>(level - kLogWarning)];
}

}  // namespace

const char* LogLevelTag(int32_t level) {
  switch (level) {
    case kLogWarning:
      return "WRN";
    case kLogAlways:
      return "ALW";
    case kLogError:
      return "ERR";
    case kLogExport:
      return "EXP";
    case kLogDevice:
      return "DEV";
    case kLogSerial:
      return "SER";
    case kLogPhysic:
      return "PHY";
    case kLogTalk:
      return "TLK";
    case kLogOsFunc:
      return "OSF";
    default:
      return "UNK";
  }
}

TLog::TLog(int32_t level, platform::Clock& clock) : clock_(clock), level_(level) {}

TLog::TLog(const Settings& s, platform::Clock& clock) : clock_(clock), level_(s.level) {
  int64_t rotateSize = s.rotateSize;
  int32_t rotateCount = s.rotateCount;
  std::vector<std::string> raised;
  if (s.clampToMinimums) {
    if (level_ < kMinLevel) {
      raised.push_back(Format("settings parameter %s value %d increased to minimum value %d",
                              "LogLevel", level_, kMinLevel));
      level_ = kMinLevel;
    }
    if (rotateSize < kMinRotateSize) {
      raised.push_back(Format("settings parameter %s value %lld increased to minimum value %lld",
                              "LogRotateSize", static_cast<long long>(rotateSize),
                              static_cast<long long>(kMinRotateSize)));
      rotateSize = kMinRotateSize;
    }
    if (rotateCount < kMinRotateCount) {
      raised.push_back(Format("settings parameter %s value %d increased to minimum value %d",
                              "LogRotateCount", rotateCount, kMinRotateCount));
      rotateCount = kMinRotateCount;
    }
  }
  const std::string file = LogFolder(s.folder) + LogFileName(s.deviceNumber);
  writer_ = std::make_unique<TQueuedWriteFile>(file, s.writerOptions, rotateSize, kRingSize,
                                               rotateCount, platform::ModuleBaseName(), clock_);
  initBlockLimit_ = static_cast<size_t>(std::max<int64_t>(rotateSize / 1024, 102400));
  for (const std::string& line : raised)
    Write(kLogAlways, line);
}

std::unique_ptr<TLog> TLog::InMemory(int32_t level, platform::Clock& clock) {
  return std::unique_ptr<TLog>(new TLog(level, clock));
}

TLog::~TLog() = default;

void TLog::Write(int32_t level, std::string_view text) {
  if (!Passes(level)) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (collecting_.load(std::memory_order_relaxed)) {
    WriteCollecting(level, text);
    return;
  }
  if (level > level_) return;
  if (!writer_) {
    memory_.push_back(LogRecord{level, std::string(text)});
    return;
  }
  // The time is taken under the lock, so that lines of several threads
  // carry their stamps in the order they are written.
  std::string other;
  const std::string_view prefix = level >= kLogWarning && level <= kLogOsFunc
                                      ? KnownLinePrefix(level)
                                      : std::string_view(other = LinePrefix(level));
  const std::string_view parts[] = {stamp_.Render(clock_), prefix, text, kLineEnd};
  writer_->Write(parts);
}

// While the device starts, every line goes into the init block, whatever its
// level, and the file takes them up to level 5.
void TLog::WriteCollecting(int32_t level, std::string_view text) {
  std::string line(stamp_.Render(clock_));
  line += LinePrefix(level);
  line += text;
  line += kLineEnd;

  std::string collected = line;
  const size_t chars = Utf8Length(collected);
  initBlockChars_ += chars;
  if (initBlockChars_ > initBlockLimit_) {
    collected += kLineEnd;
    collected += "...";
    collected += kLineEnd;
    collected += "copy of init block abort by size, try to increase RotateSize";
    collecting_.store(false, std::memory_order_relaxed);
  }
  if (writer_) {
    // Every new file starts with the byte-order mark and a copy of the init
    // block between two marker lines; the block grows line by line.
    if (initBlock_.empty()) writer_->SetHeaderFrame(kHeaderHead, kHeaderTail);
    writer_->AppendHeaderBlock(collected);
  }
  initBlock_ += collected;
  if (level > kLogTalk) return;
  if (writer_) {
    writer_->Write(line.data(), line.size());
  } else {
    memory_.push_back(LogRecord{level, std::string(text)});
  }
}

void TLog::Writef(int32_t level, const char* fmt, ...) {
  if (!Passes(level)) return;
  va_list args;
  va_start(args, fmt);
  // Most lines fit on the stack; only longer ones take the heap.
  char small[512];
  std::string large;
  const std::string_view text = FormatVInto(small, sizeof small, large, fmt, args);
  va_end(args);
  // A format the library refuses writes no line, not an empty one.
  if (text.data() != nullptr) Write(level, text);
}

void TLog::WriteCp1251(int32_t level, std::string_view text) {
  if (!Passes(level)) return;
  Write(level, Cp1251ToUtf8(text));
}

void TLog::EndInitBlock() {
  std::lock_guard<std::mutex> guard(lock_);
  collecting_.store(false, std::memory_order_relaxed);
}

bool TLog::CollectingInitBlock() const {
  return collecting_.load(std::memory_order_relaxed);
}

std::string TLog::InitBlock() const {
  std::lock_guard<std::mutex> guard(lock_);
  return initBlock_;
}

void TLog::Flush() {
  if (writer_) writer_->WaitFlushed();
}

void TLog::SetWriteFailureListener(TQueuedWriteFile::FailureListener listener) {
  if (writer_) writer_->SetFailureListener(std::move(listener));
}

std::string TLog::FileName() const {
  return writer_ ? writer_->BaseFileName() : std::string();
}

std::string TLog::CurrentFileName() const {
  return writer_ ? writer_->CurrentFileName() : std::string();
}

std::string TLog::ArchiveFolder() const {
  return writer_ ? writer_->ArchiveFolder() : std::string();
}

std::vector<LogRecord> TLog::Records() const {
  std::lock_guard<std::mutex> guard(lock_);
  return memory_;
}

std::string TLog::RecordsText() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::string out;
  for (const auto& r : memory_) {
    out += r.text;
    out += '\n';
  }
  return out;
}

}  // namespace tessan
