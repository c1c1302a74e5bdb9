// Appends bytes to a daily log file from a background thread. Callers only
// copy into a ring buffer; the thread writes, rotates by size and packs old
// files into ZIP archives, so a log line never waits for the disk unless the
// ring is full.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace tessan {

class TQueuedWriteFile {
 public:
  enum Options : uint8_t {
    kSynchronous = 1,  // no thread: every write is flushed at once
    kKeepOpen = 2,     // keep the file open between flushes
    kDropOnError = 4,  // drop data when in error and the ring is full
  };

  // fileName is the base name with folder and extension (…/Tessan_1.log);
  // the dated files and the archive folder are derived from it. The archive
  // folder is named after archiveStem (the module name) plus ".logs.archive".
  TQueuedWriteFile(std::string fileName, uint8_t options, int64_t rotateSize, size_t bufferSize,
                   int32_t archiveCount, std::string archiveStem,
                   platform::Clock& clock = platform::SystemClock());
  ~TQueuedWriteFile();
  TQueuedWriteFile(const TQueuedWriteFile&) = delete;
  TQueuedWriteFile& operator=(const TQueuedWriteFile&) = delete;

  // Queues every byte, blocking while the ring is full. Returns count.
  size_t Write(const char* data, size_t count);
  // Text written at the start of every newly created file.
  void SetHeader(std::string header);
  // A header that grows: head, the block appended so far, tail. Appending
  // costs only the appended text, however long the block gets.
  void SetHeaderFrame(std::string head, std::string tail);
  void AppendHeaderBlock(std::string_view text);
  // Blocks until everything queued so far has been handed to the file (or
  // the writer is in error). For shutdown paths and tests.
  void WaitFlushed();

  const std::string& BaseFileName() const { return baseName_; }
  std::string CurrentFileName() const;
  std::string ArchiveFolder() const { return archiveFolder_; }
  bool InError() const;
  std::string ErrorText() const;

 private:
  void ThreadLoop();
  void Flush();
  void FlushUnguarded();
  void Archive();
  size_t UsedLocked() const;
  size_t FreeLocked() const;

  const std::string baseName_;
  const std::string folder_;
  const std::string stem_;       // base name without extension: …/Tessan_1
  const std::string extension_;  // .log
  const std::string archiveFolder_;
  const uint8_t options_;
  const int64_t rotateSize_;
  const int32_t archiveCount_;
  platform::Clock& clock_;

  // The ring and its positions, guarded by bufferLock_.
  std::vector<char> ring_;
  size_t readPos_ = 0;
  size_t writePos_ = 0;
  mutable std::mutex bufferLock_;
  std::condition_variable dataEvent_;   // bytes were queued, or termination
  std::condition_variable spaceEvent_;  // bytes were written out
  bool dataPending_ = false;
  bool terminate_ = false;
  bool inError_ = false;
  std::string errorText_;

  std::mutex writersLock_;        // one writer at a time, so lines keep their order
  mutable std::mutex flushLock_;  // the file and its name belong to the flushing side
  std::mutex headerLock_;
  std::string header_;
  std::string headerBlock_;
  std::string headerTail_;

  std::FILE* file_ = nullptr;
  std::string currentName_;
  std::thread thread_;
};

}  // namespace tessan
