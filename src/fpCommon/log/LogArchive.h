// The files of one log writer on disk: the daily files beside the base name
// (…/Tessan_1_2026-12-05.log), the files rotated by size
// (…/Tessan_1_2026-12-05_134001.log) and their ZIP archives in the archive
// folder, with the rules that name, pack and prune them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace tessan {

class TZipFileJob;

class TLogFiles {
 public:
  // baseName: folder, name and extension, UTF-8 (…/Tessan_1.log); the
  // archive folder is named after archiveStem plus ".logs.archive".
  TLogFiles(std::string baseName, const std::string& archiveStem);

  const std::string& BaseName() const { return baseName_; }
  const std::string& Folder() const { return folder_; }  // with separator, or empty
  const std::string& ArchiveFolder() const { return archiveFolder_; }

  // The day's file for a moment.
  std::string DatedName(TDateTime now) const;
  // A free name for the file rotated at a moment: several rotations within
  // one second must not share a name, or the later archive would replace
  // the earlier one.
  std::string RotatedName(TDateTime now) const;

 private:
  friend class TLogArchiveJob;

  const std::string baseName_;
  const std::string folder_;
  const std::string stem_;       // base name without extension: …/Tessan_1
  const std::string extension_;  // .log
  const std::string archiveFolder_;
};

// Packs every dated file of a log but the current one into an archive of
// its own (deflated, under its bare name, with the file's own time) and
// deletes it, then deletes the oldest archives beyond the archive count. A
// file that cannot be packed stays for the next time and holds up neither
// the other files nor the pruning.
//
// The work goes in slices: the log's writer packs a slice, writes out the
// lines queued meanwhile, and goes on, so that callers are not held up
// while a rotated file of a hundred megabytes is compressed. The files to
// pack are listed when the job is made.
class TLogArchiveJob {
 public:
  TLogArchiveJob(const TLogFiles& files, const std::string& currentName, int32_t archiveCount,
                 platform::Clock& clock);
  ~TLogArchiveJob();
  TLogArchiveJob(const TLogArchiveJob&) = delete;
  TLogArchiveJob& operator=(const TLogArchiveJob&) = delete;

  // Packs up to about budget bytes more; prunes the archives after the last
  // file. Returns true once everything is done.
  bool Step(size_t budget);
  // Leaves a file alone: the writer has opened it again (its date came
  // back), so it must not be packed and deleted. A partial archive of it is
  // removed.
  void Keep(const std::string& fileName);
  // The first failure, or empty.
  const std::string& Failure() const { return failure_; }

 private:
  // Deletes the oldest archives beyond the count; returns true.
  bool Prune();

  const TLogFiles& files_;
  const int32_t archiveCount_;
  platform::Clock& clock_;
  std::deque<std::string> toPack_;  // bare names; the front one is being packed
  std::unique_ptr<TZipFileJob> zip_;
  bool pruned_ = false;
  std::string failure_;
};

}  // namespace tessan
