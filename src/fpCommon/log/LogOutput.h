// The file side of the log writer: the day's file, opened for each of the
// writer's batches and closed after it (or kept open between them), with
// its size; the header that opens every new file; rotation by size; and the
// packing of old files that a new or rotated file makes due, done in slices
// so that the writer can write out lines in between. Used by the writer's
// flushing side alone, under its flush lock; the header, which callers set,
// has a lock of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "fpCommon/log/LogArchive.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace tessan {

class TLogOutput {
 public:
  static constexpr size_t kWholeArchive = std::numeric_limits<size_t>::max();

  // keepOpen: the file stays open between batches; else it is closed after
  // each (Done), so that other programs can move or delete it meanwhile.
  TLogOutput(std::string fileName, const std::string& archiveStem, int32_t archiveCount,
             bool keepOpen, platform::Clock& clock);
  ~TLogOutput();
  TLogOutput(const TLogOutput&) = delete;
  TLogOutput& operator=(const TLogOutput&) = delete;

  const TLogFiles& Files() const { return files_; }

  // Text written at the start of every newly created file; initially the
  // UTF-8 byte-order mark.
  void SetHeader(std::string header);
  // A header that grows: head, the block appended so far, tail.
  void SetHeaderFrame(std::string head, std::string tail);
  void AppendHeaderBlock(std::string_view text);

  // Opens the day's file unless it is open; a new day closes the previous
  // day's file first. A file it creates (a new day, or one moved or deleted
  // since the last batch) gets the header and makes the archiving due; a
  // removed folder is made again. Throws on failure.
  void Open();
  // Writes to the open file; returns the bytes written, fewer on failure.
  size_t Write(std::string_view bytes);
  // Size of the open file in bytes.
  int64_t Size() const { return size_; }
  // Closes the file and gives it the name of a rotated file; the next Open
  // starts a fresh one. Throws on failure.
  void Rotate();
  // The end of a batch: closes the file unless it is kept open.
  void Done();
  void Close();
  // The dated file being written, e.g. …/Tessan_1_2026-12-05.log.
  const std::string& CurrentName() const { return currentName_; }

  // Whether old files wait to be packed.
  bool ArchivePending() const { return archiveDue_ || archive_ != nullptr; }
  // Packs up to about budget bytes of them, or all with kWholeArchive.
  // Returns a failure once the packing has ended with one, else empty.
  std::string Archive(size_t budget);

 private:
  const TLogFiles files_;
  const int32_t archiveCount_;
  const bool keepOpen_;
  platform::Clock& clock_;

  std::mutex headerLock_;
  std::string header_;
  std::string headerBlock_;
  std::string headerTail_;

  platform::AppendFile file_;
  std::string currentName_;
  int64_t size_ = 0;
  bool archiveDue_ = false;  // a file was created or rotated: pack the others
  std::unique_ptr<TLogArchiveJob> archive_;
};

}  // namespace tessan
