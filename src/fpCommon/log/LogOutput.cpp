/*
 * Writes a log into the day's file, either reopening it for each batch or keeping it open. Each
 * newly created file starts with the header: the byte-order mark alone, or a head, the init block
 * and a tail. Rotate renames the full file aside, and Archive runs archive jobs in slices. Open
 * must come before Write, which writes to the open file directly. The header setters lock
 * headerLock_, which Open also holds while it writes them. Open and Rotate throw
 * std::runtime_error; Archive returns its failure as text.
 */
#include "fpCommon/log/LogOutput.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace tessan {

using platform::FsPath;

// An archive count of 0 becomes 1 and 5000 becomes 999. Until a header is set, new files begin
// with the byte-order mark alone.
TLogOutput::TLogOutput(std::string fileName, const std::string& archiveStem, int32_t archiveCount,
                       bool keepOpen, platform::Clock& clock)
    : files_(std::move(fileName), archiveStem),
      archiveCount_(std::clamp<int32_t>(archiveCount, 1, 999)),
      keepOpen_(keepOpen),
      clock_(clock),
      header_("\xEF\xBB\xBF") {}

TLogOutput::~TLogOutput() {
  Close();
}

void TLogOutput::SetHeader(std::string header) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(header);
  headerBlock_.clear();
  headerTail_.clear();
}

void TLogOutput::SetHeaderFrame(std::string head, std::string tail) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(head);
  headerBlock_.clear();
  headerTail_ = std::move(tail);
}

void TLogOutput::AppendHeaderBlock(std::string_view text) {
  std::lock_guard<std::mutex> guard(headerLock_);
  headerBlock_ += text;
}

void TLogOutput::Open() {
  const std::string dated = files_.DatedName(clock_.Now());
  // A new date closes the previous day's file and moves on to the new name.
  if (dated != currentName_) {
    Close();
    currentName_ = dated;
  }
  if (file_.IsOpen()) return;
  // A file whose date came back (the clock was set back) is written again,
  // not packed away under the writer.
  if (archive_) archive_->Keep(currentName_);
  platform::AppendFile::Opened opened = file_.Open(currentName_);
  if (opened == platform::AppendFile::Opened::kFailed && !files_.Folder().empty()) {
    // The folder was removed meanwhile: made again, the lines go on at the
    // path the host configured.
    std::error_code ec;
    // This returns true only if it made a folder, so a folder that already existed gets no second
    // Open.
    if (fs::create_directories(FsPath(files_.Folder()), ec)) opened = file_.Open(currentName_);
  }
  if (opened == platform::AppendFile::Opened::kFailed)
    throw std::runtime_error("Cannot open log file " + currentName_ + ": " + file_.ErrorText());
  // The file is appended to, so its size is the starting count; a negative size is counted as 0.
  size_ = std::max<int64_t>(file_.Size(), 0);
  // Only a freshly created file gets the header; an existing one goes on without it. Empty parts
  // write nothing and pass the check. A new file may mean a new day, so earlier files are marked
  // for packing.
  if (opened == platform::AppendFile::Opened::kCreated) {
    std::lock_guard<std::mutex> guard(headerLock_);
    for (const std::string* part : {&header_, &headerBlock_, &headerTail_}) {
      if (Write(*part) < part->size())
        throw std::runtime_error("Cannot write log file " + currentName_);
    }
    archiveDue_ = true;
  }
}

size_t TLogOutput::Write(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const size_t written = file_.Write(bytes);
  // Only the bytes actually written are counted, so a short write does not inflate the size.
  size_ += static_cast<int64_t>(written);
  return written;
}

void TLogOutput::Rotate() {
  Close();
  const std::string rotated = files_.RotatedName(clock_.Now());
  std::error_code ec;
  // currentName_ keeps the day's name, so the next Open creates a fresh file there, header
  // included.
  fs::rename(FsPath(currentName_), FsPath(rotated), ec);
  if (ec) throw std::runtime_error("Cannot rename log file " + currentName_ + ": " + ec.message());
  archiveDue_ = true;
}

void TLogOutput::Done() {
  if (!keepOpen_) Close();
}

void TLogOutput::Close() {
  file_.Close();
}

// A finished job is dropped. With kWholeArchive the loop runs until no archiving is due; a sliced
// budget returns after an unfinished slice, or after at most one finished job.
std::string TLogOutput::Archive(size_t budget) {
  std::string failure;
  try {
    while (true) {
      if (!archive_) {
        if (!archiveDue_) return failure;
        archiveDue_ = false;
        archive_ = std::make_unique<TLogArchiveJob>(files_, currentName_, archiveCount_, clock_);
      }
      if (!archive_->Step(budget)) return failure;
      if (failure.empty()) failure = archive_->Failure();
      archive_.reset();
      if (budget != kWholeArchive) return failure;
    }
  } catch (const std::exception& e) {
    // The files stay where they are for the next packing.
    archive_.reset();
    return e.what();
  }
}

}  // namespace tessan
