#include "fpCommon/log/QueuedWriteFile.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "fpCommon/base/DateTime.h"
#include "fpCommon/base/Errors.h"
#include "fpCommon/log/ZipArchive.h"
#include "platform/Diagnostics.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

constexpr const char* kSource = "uQueuedWriteFile";
constexpr int kDeflateLevel = 6;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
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
  if (name.size() < prefix.size() + 10 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  static constexpr char kShape[] = "dddd-dd-dd";
  for (size_t i = 0; i < 10; ++i) {
    const char c = name[prefix.size() + i];
    if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

}  // namespace

TQueuedWriteFile::TQueuedWriteFile(std::string fileName, uint8_t options, int64_t rotateSize,
                                   size_t bufferSize, int32_t archiveCount, std::string archiveStem,
                                   platform::Clock& clock)
    : baseName_(std::move(fileName)),
      folder_(FolderOf(baseName_)),
      stem_(StemOf(baseName_)),
      extension_(ExtensionOf(baseName_)),
      archiveFolder_(folder_ + archiveStem + ".logs.archive" +
                     (baseName_.find('\\') != std::string::npos ? "\\" : "/")),
      options_(options),
      rotateSize_(rotateSize),
      archiveCount_(std::clamp<int32_t>(archiveCount, 1, 999)),
      clock_(clock),
      ring_(std::max<size_t>(bufferSize, 2)),
      header_("\xEF\xBB\xBF") {
  if ((options_ & kSynchronous) == 0) thread_ = std::thread([this] { ThreadLoop(); });
}

TQueuedWriteFile::~TQueuedWriteFile() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      terminate_ = true;
      dataPending_ = true;
    }
    dataEvent_.notify_all();
    thread_.join();
  } else {
    Flush();
  }
  std::lock_guard<std::mutex> guard(flushLock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

size_t TQueuedWriteFile::UsedLocked() const {
  return writePos_ >= readPos_ ? writePos_ - readPos_ : writePos_ + ring_.size() - readPos_;
}

size_t TQueuedWriteFile::FreeLocked() const {
  return ring_.size() - 1 - UsedLocked();
}

size_t TQueuedWriteFile::Write(const char* data, size_t count) {
  std::lock_guard<std::mutex> writers(writersLock_);
  size_t done = 0;
  while (done < count) {
    size_t copied = 0;
    {
      std::unique_lock<std::mutex> guard(bufferLock_);
      const size_t free = FreeLocked();
      copied = std::min(free, count - done);
      for (size_t left = copied; left > 0;) {
        const size_t chunk = std::min(left, ring_.size() - writePos_);
        std::memcpy(ring_.data() + writePos_, data + done + (copied - left), chunk);
        writePos_ = (writePos_ + chunk) % ring_.size();
        left -= chunk;
      }
      Check(UsedLocked() < ring_.size(), "ring positions out of order", kSource);
      done += copied;
      if (copied > 0) dataPending_ = true;
    }
    if ((options_ & kSynchronous) != 0) {
      Flush();
      if (done < count && InError()) {
        if ((options_ & kDropOnError) != 0) return count;
        const std::string text = ErrorText();
        platform::ShowErrorBox(text, "Error");
        platform::DebugOutput(text);
      }
      continue;
    }
    if (done == count) break;
    // Ring full: wake the thread and wait until it has written something out.
    dataEvent_.notify_one();
    std::unique_lock<std::mutex> guard(bufferLock_);
    if (!inError_) {
      spaceEvent_.wait(guard, [this] { return FreeLocked() > 0 || inError_; });
      if (!inError_) continue;
    }
    if ((options_ & kDropOnError) != 0) return count;
    const std::string text = errorText_;
    guard.unlock();
    platform::ShowErrorBox(text, "Error");
    platform::DebugOutput(text);
    guard.lock();
    // The box is modal on Windows; elsewhere pace the retries.
    spaceEvent_.wait_for(guard, std::chrono::milliseconds(2000),
                         [this] { return FreeLocked() > 0; });
  }
  dataEvent_.notify_one();
  return count;
}

void TQueuedWriteFile::SetHeader(std::string header) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(header);
  headerBlock_.clear();
  headerTail_.clear();
}

void TQueuedWriteFile::SetHeaderFrame(std::string head, std::string tail) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(head);
  headerBlock_.clear();
  headerTail_ = std::move(tail);
}

void TQueuedWriteFile::AppendHeaderBlock(std::string_view text) {
  std::lock_guard<std::mutex> guard(headerLock_);
  headerBlock_ += text;
}

void TQueuedWriteFile::WaitFlushed() {
  if ((options_ & kSynchronous) != 0 || !thread_.joinable()) {
    Flush();
    return;
  }
  while (true) {
    {
      std::unique_lock<std::mutex> guard(bufferLock_);
      dataPending_ = true;
      dataEvent_.notify_one();
      spaceEvent_.wait(guard, [this] { return UsedLocked() == 0 || inError_; });
    }
    // The bytes are out; the flush that wrote them may still be rotating or
    // archiving. It holds the flush lock until it is done.
    std::lock_guard<std::mutex> flushing(flushLock_);
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() == 0 || inError_) return;
  }
}

std::string TQueuedWriteFile::CurrentFileName() const {
  std::lock_guard<std::mutex> guard(flushLock_);
  return currentName_;
}

bool TQueuedWriteFile::InError() const {
  std::lock_guard<std::mutex> guard(bufferLock_);
  return inError_;
}

std::string TQueuedWriteFile::ErrorText() const {
  std::lock_guard<std::mutex> guard(bufferLock_);
  return errorText_;
}

void TQueuedWriteFile::ThreadLoop() {
  while (true) {
    bool stop = false;
    {
      std::unique_lock<std::mutex> guard(bufferLock_);
      if (inError_) {
        // A failed flush is retried after a pause or as soon as new data arrives.
        dataEvent_.wait_for(guard, std::chrono::milliseconds(2000),
                            [this] { return dataPending_; });
      } else {
        dataEvent_.wait(guard, [this] { return dataPending_; });
      }
      dataPending_ = false;
      stop = terminate_;
    }
    Flush();
    if (stop) break;
  }
  std::lock_guard<std::mutex> guard(flushLock_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void TQueuedWriteFile::Flush() {
  std::lock_guard<std::mutex> guard(flushLock_);
  try {
    FlushUnguarded();
    std::lock_guard<std::mutex> buffer(bufferLock_);
    inError_ = false;
    errorText_.clear();
  } catch (const std::exception& e) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    std::lock_guard<std::mutex> buffer(bufferLock_);
    inError_ = true;
    errorText_ = e.what();
  }
  spaceEvent_.notify_all();
}

void TQueuedWriteFile::FlushUnguarded() {
  {
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() == 0) {
      spaceEvent_.notify_all();
      return;
    }
  }
  const std::string dated = stem_ + "_" + FormatDateTime("yyyy-mm-dd", clock_.Now()) + extension_;
  if (dated != currentName_) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    currentName_ = dated;
  }
  bool newFile = false;
  if (file_ == nullptr) {
    std::error_code ec;
    if (!fs::exists(currentName_, ec)) {
      if (!folder_.empty()) fs::create_directories(folder_, ec);
      newFile = true;
    }
    file_ = std::fopen(currentName_.c_str(), "ab");
    if (file_ == nullptr) throw std::runtime_error("Cannot open log file " + currentName_);
    if (newFile) {
      std::lock_guard<std::mutex> guard(headerLock_);
      for (const std::string* part : {&header_, &headerBlock_, &headerTail_}) {
        if (std::fwrite(part->data(), 1, part->size(), file_) != part->size()) {
          throw std::runtime_error("Cannot write log file " + currentName_);
        }
      }
    }
  }

  bool rotate = false;
  while (true) {
    const char* chunk = nullptr;
    size_t size = 0;
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      const size_t used = UsedLocked();
      if (used == 0) break;
      chunk = ring_.data() + readPos_;
      size = std::min(used, ring_.size() - readPos_);
    }
    // Only this side moves the read position, so the bytes stay put while
    // they are written outside the buffer lock.
    const size_t written = std::fwrite(chunk, 1, size, file_);
    std::fflush(file_);
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      readPos_ = (readPos_ + written) % ring_.size();
    }
    spaceEvent_.notify_all();
    if (written < size) throw std::runtime_error("Cannot write log file " + currentName_);
    const long length = std::ftell(file_);
    if (rotateSize_ > 0 && length > rotateSize_) {
      rotate = true;
      break;
    }
  }

  if (rotate || (options_ & kKeepOpen) == 0) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (rotate) {
    const std::string rotated =
        stem_ + "_" + FormatDateTime("yyyy-mm-dd_hhnnss", clock_.Now()) + extension_;
    std::error_code ec;
    fs::rename(currentName_, rotated, ec);
    if (ec)
      throw std::runtime_error("Cannot rename log file " + currentName_ + ": " + ec.message());
    newFile = true;
  }
  if (newFile) Archive();
  // Bytes that arrived during a rotation go to the fresh file right away.
  if (rotate) {
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() > 0) dataPending_ = true;
  }
  if (rotate) dataEvent_.notify_one();
}

void TQueuedWriteFile::Archive() {
  std::error_code ec;
  fs::create_directories(archiveFolder_, ec);
  const std::string prefix = FileNameOf(stem_) + "_";
  const std::string currentShort = FileNameOf(currentName_);

  std::vector<std::string> toPack;
  const fs::path folder = folder_.empty() ? fs::path(".") : fs::path(folder_);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name == currentShort || !IsDatedSibling(name, prefix, extension_)) continue;
    toPack.push_back(name);
  }
  for (const std::string& name : toPack) {
    const std::string source = folder_ + name;
    const std::string zip = archiveFolder_ + name + ".zip";
    fs::remove(zip, ec);
    std::string error;
    if (!ZipSingleFile(zip, source, name, clock_.Now(), kDeflateLevel, error)) {
      throw std::runtime_error("Cannot archive log file " + source + ": " + error);
    }
    fs::remove(source, ec);
  }

  std::vector<std::string> archives;
  for (fs::directory_iterator it(archiveFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsDatedSibling(name, prefix, extension_ + ".zip")) archives.push_back(name);
  }
  if (static_cast<int64_t>(archives.size()) > archiveCount_) {
    std::sort(archives.begin(), archives.end());
    const size_t excess = archives.size() - static_cast<size_t>(archiveCount_);
    for (size_t i = 0; i < excess; ++i)
      fs::remove(archiveFolder_ + archives[i], ec);
  }
}

}  // namespace tessan
