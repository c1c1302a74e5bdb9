// Appends bytes to a daily log file from a background thread. Callers only
// copy into a ring buffer; the thread writes, rotates by size and packs old
// files into ZIP archives, so a log line never waits for the disk unless the
// ring is full.
//
// The thread is not woken for every line: it gathers lines for a short
// pause, or until a quarter of the ring is queued, and writes them in one
// go, opening the file for the batch and closing it after (unless it is
// told to keep it open), so that other programs may move or delete it in
// between. A file is rotated only between two records, never inside one.
// Old files are packed a slice at a time between batches, so that callers
// keep logging while a rotated file is compressed.
//
// The ring, the file and the thread's state live in a core that the thread
// shares: a writer whose thread does not stop in time (a disk that hangs)
// is left running on its own instead of holding up the device's close.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Clock.h"

namespace tessan {

class TQueuedWriteFile {
 public:
  enum Options : uint8_t {
    kSynchronous = 1,  // no thread: every write is flushed at once
    kKeepOpen = 2,     // keep the file open between flushes
    kDropOnError = 4,  // drop data when in error and the ring is full
  };

  // How long destruction waits for the thread to write out and end.
  static constexpr int64_t kStopWaitMs = 10000;
  // How long the thread gathers lines before it writes them. It bounds how
  // late a line reaches the file, not how long anybody waits: callers never
  // wait for it, and a flush or a fuller ring cuts it short. It runs on the
  // thread's own timed wait, not on the injected clock, whose virtual time
  // in tests would hold lines back until somebody moves it.
  static constexpr int64_t kGatherMs = 20;

  // fileName is the base name with folder and extension (…/Tessan_1.log),
  // in UTF-8; the dated files and the archive folder are derived from it.
  // The archive folder is named after archiveStem (the module name) plus
  // ".logs.archive". The clock must outlive the writer's thread.
  TQueuedWriteFile(std::string fileName, uint8_t options, int64_t rotateSize, size_t bufferSize,
                   int32_t archiveCount, const std::string& archiveStem, platform::Clock& clock);
  // Lets the thread write out everything queued and waits for it up to
  // kStopWaitMs on the clock; a thread still busy then is left to finish
  // alone. While the module unloads, the queued bytes are written from the
  // calling thread and the writer's thread is left where it waits.
  ~TQueuedWriteFile();
  TQueuedWriteFile(const TQueuedWriteFile&) = delete;
  TQueuedWriteFile& operator=(const TQueuedWriteFile&) = delete;

  // Queues one record (a line), blocking while the ring is full. Returns count.
  size_t Write(const char* data, size_t count);
  // The same for a record given in pieces, copied straight into the ring.
  void Write(std::span<const std::string_view> parts);
  // Text written at the start of every newly created file.
  void SetHeader(std::string header);
  // A header that grows: head, the block appended so far, tail. Appending
  // costs only the appended text, however long the block gets.
  void SetHeaderFrame(std::string head, std::string tail);
  void AppendHeaderBlock(std::string_view text);
  // Called on the writer's thread when writing starts to fail (once until
  // a write succeeds again), with the error text. Replacing or clearing it
  // waits for a call under way, so that whatever it refers to may be freed
  // after clearing it.
  using FailureListener = std::function<void(const std::string&)>;
  void SetFailureListener(FailureListener listener);
  // Blocks until everything queued so far has been handed to the file and
  // the old files are packed (or the writer is in error). For shutdown
  // paths and tests.
  void WaitFlushed();

  const std::string& BaseFileName() const;
  std::string CurrentFileName() const;
  std::string ArchiveFolder() const;
  bool InError() const;
  std::string ErrorText() const;

 private:
  class Core;
  std::shared_ptr<Core> core_;
  std::thread thread_;
  platform::Clock& clock_;
};

}  // namespace tessan
