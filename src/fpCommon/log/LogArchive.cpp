/*
 * Names a log's daily and rotated files and packs old dated files into single-file ZIP archives.
 * TLogFiles splits the base path once into folder, stem and extension. TLogArchiveJob lists the
 * dated siblings when it is made, then Step packs the front of that list through one TZipFileJob
 * at a time and finally prunes the archive folder. Keep may be called between steps. The job holds
 * a reference to its TLogFiles, which must outlive it.
 */
#include "fpCommon/log/LogArchive.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "base/DateTime.h"
#include "fpCommon/log/ZipArchive.h"
#include "platform/Files.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

using platform::FsPath;

constexpr int kDeflateLevel = 6;

// The trailing separator is kept so that a bare name can be appended directly, e.g.
// "C:\logs\Tessan_1.log" gives "C:\logs\"; a path without separator gives an empty folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  // A dot before the last separator belongs to a folder, so "/var/a.b/Tessan_1" stays whole.
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash)
             ? path
             : path.substr(0, dot);
}

std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string()
                                                                                 : path.substr(dot);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A log file of this writer carries a date stamp right after the base name:
// <base>_yyyy-mm-dd… . Matching on the stamp keeps a log without device
// number (Tessan.log) from taking the files of numbered devices.
bool IsDatedSibling(const std::string& name, const std::string& prefix, const std::string& suffix) {
  // The name needs room for the prefix, ten date characters and the suffix: with prefix
  // "Tessan_1_" and suffix ".log" that is at least 23 characters.
  if (name.size() < prefix.size() + 10 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  // 'd' stands for any digit and every other character must match itself, so only names shaped
  // yyyy-mm-dd after the prefix pass.
  static constexpr char kShape[] = "dddd-dd-dd";
  for (size_t i = 0; i < 10; ++i) {
    const char c = name[prefix.size() + i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

// The time a file was last written, for its entry in the archive; the
// clock's time when the system cannot tell.
TDateTime ModifiedTime(const std::string& file, platform::Clock& clock) {
  return platform::FileModifiedTime(file).value_or(clock.Now());
}

}  // namespace

// The initializers read baseName_ and folder_, which works only because those members are declared
// before the ones that use them. The archive folder sits beside the log, and its separator follows
// the base name's, e.g. "C:\logs\Tessan.logs.archive\".
TLogFiles::TLogFiles(std::string baseName, const std::string& archiveStem)
    : baseName_(std::move(baseName)),
      folder_(FolderOf(baseName_)),
      stem_(StemOf(baseName_)),
      extension_(ExtensionOf(baseName_)),
      archiveFolder_(folder_ + archiveStem + ".logs.archive" +
                     (baseName_.find('\\') != std::string::npos ? "\\" : "/")) {}

std::string TLogFiles::DatedName(TDateTime now) const {
  return stem_ + "_" + FormatDateTime("yyyy-mm-dd", now) + extension_;
}

std::string TLogFiles::RotatedName(TDateTime now) const {
  const std::string stamp = stem_ + "_" + FormatDateTime("yyyy-mm-dd_hhnnss", now);
  std::string rotated = stamp + extension_;
  std::error_code ec;
  // A rotated file may already have been packed and deleted, so its archive is checked as well.
  // Names go stamp, stamp_2, stamp_3 and so on.
  for (int n = 2; fs::exists(FsPath(rotated), ec) ||
                  fs::exists(FsPath(archiveFolder_ + FileNameOf(rotated) + ".zip"), ec);
       ++n) {
    rotated = stamp + "_" + std::to_string(n) + extension_;
  }
  return rotated;
}

TLogArchiveJob::TLogArchiveJob(const TLogFiles& files, const std::string& currentName,
                               int32_t archiveCount, platform::Clock& clock)
    : files_(files), archiveCount_(archiveCount), clock_(clock) {
  std::error_code ec;
  // A failure here is not reported: each file's packing then fails on its own and the file stays.
  fs::create_directories(FsPath(files_.archiveFolder_), ec);
  const std::string prefix = FileNameOf(files_.stem_) + "_";
  const std::string currentShort = FileNameOf(currentName);
  // An empty folder means a relative base name, so the current directory is searched.
  const fs::path folder = files_.folder_.empty() ? fs::path(".") : FsPath(files_.folder_);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = platform::Utf8Path(it->path().filename());
    // The current file is still being written. Rotated names also start with the date, so they are
    // packed too.
    if (name == currentShort || !IsDatedSibling(name, prefix, files_.extension_)) continue;
    toPack_.push_back(name);
  }
}

TLogArchiveJob::~TLogArchiveJob() = default;

bool TLogArchiveJob::Step(size_t budget) {
  while (!toPack_.empty()) {
    const std::string source = files_.folder_ + toPack_.front();
    const std::string zip = files_.archiveFolder_ + toPack_.front() + ".zip";
    if (!zip_) {
      std::error_code ec;
      // Any archive left by an earlier attempt is removed, so that the new one starts empty.
      fs::remove(FsPath(zip), ec);
      zip_ = std::make_unique<TZipFileJob>(zip, source, toPack_.front(),
                                           ModifiedTime(source, clock_), kDeflateLevel);
    }
    // False means this slice's budget ran out; zip_ is kept and the next call goes on with the
    // same file.
    if (!zip_->Step(budget)) return false;
    // The source is deleted only once it has been packed. A failed file stays on disk and only the
    // first failure is kept.
    if (zip_->Packed()) {
      std::error_code ec;
      fs::remove(FsPath(source), ec);
    } else if (failure_.empty()) {
      failure_ = "Cannot archive log file " + source + ": " + zip_->Error();
    }
    zip_.reset();
    toPack_.pop_front();
    // One file per step at most: the writer looks at its ring in between.
    if (budget != std::numeric_limits<size_t>::max()) return toPack_.empty() && Prune();
  }
  return Prune();
}

bool TLogArchiveJob::Prune() {
  // Pruning runs once, even if Step is called again after the job is done.
  if (pruned_) return true;
  pruned_ = true;
  const std::string prefix = FileNameOf(files_.stem_) + "_";
  std::vector<std::string> archives;
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(files_.archiveFolder_), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = platform::Utf8Path(it->path().filename());
    if (IsDatedSibling(name, prefix, files_.extension_ + ".zip")) archives.push_back(name);
  }
  if (static_cast<int64_t>(archives.size()) > archiveCount_) {
    // All names share the prefix and then start with the date stamp, so name order is age order,
    // and a bare stamp sorts before its _2 variant. With a count of 30 and 32 archives, the two
    // smallest names are removed.
    std::sort(archives.begin(), archives.end());
    const size_t excess = archives.size() - static_cast<size_t>(archiveCount_);
    for (size_t i = 0; i < excess; ++i)
      fs::remove(FsPath(files_.archiveFolder_ + archives[i]), ec);
  }
  return true;
}

void TLogArchiveJob::Keep(const std::string& fileName) {
  const std::string name = FileNameOf(fileName);
  for (auto it = toPack_.begin(); it != toPack_.end(); ++it) {
    if (*it != name) continue;
    // Without the reset, Step would go on with the old job and then delete the new front file as
    // if it had been packed.
    if (it == toPack_.begin()) zip_.reset();  // drops the partial archive
    toPack_.erase(it);
    return;
  }
}

}  // namespace tessan
