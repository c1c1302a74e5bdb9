// The files of one log writer on disk: the daily files beside the base name
// (…/Tessan_1_2026-12-05.log), the files rotated by size
// (…/Tessan_1_2026-12-05_134001.log) and their ZIP archives in the archive
// folder, with the rules that name, pack and prune them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Clock.h"

namespace tessan {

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

  // Packs every dated file of this log but the current one into an archive
  // of its own (deflated, under its bare name, with the file's own time) and
  // deletes it, then deletes the oldest archives beyond archiveCount. A file
  // that cannot be packed stays for the next time and holds up neither the
  // other files nor the pruning. Returns the first failure, or empty.
  std::string Archive(const std::string& currentName, int32_t archiveCount,
                      platform::Clock& clock) const;

 private:
  const std::string baseName_;
  const std::string folder_;
  const std::string stem_;       // base name without extension: …/Tessan_1
  const std::string extension_;  // .log
  const std::string archiveFolder_;
};

}  // namespace tessan
