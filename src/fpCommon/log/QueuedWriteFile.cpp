#include "fpCommon/log/QueuedWriteFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "fpCommon/base/DateTime.h"
#include "fpCommon/base/Errors.h"
#include "fpCommon/log/LogArchive.h"
#include "platform/Diagnostics.h"
#include "platform/Files.h"
#include "platform/Module.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

using platform::FsPath;

constexpr const char* kSource = "uQueuedWriteFile";

}  // namespace

// Everything the writer's thread touches; shared by the writer and its
// thread, so a thread left running past its writer still has it.
class TQueuedWriteFile::Core {
 public:
  Core(std::string fileName, uint8_t options, int64_t rotateSize, size_t bufferSize,
       int32_t archiveCount, const std::string& archiveStem, platform::Clock& clock)
      : files_(std::move(fileName), archiveStem),
        options_(options),
        rotateSize_(rotateSize),
        archiveCount_(std::clamp<int32_t>(archiveCount, 1, 999)),
        clock_(clock),
        ring_(std::max<size_t>(bufferSize, 2)),
        header_("\xEF\xBB\xBF") {}

  size_t Write(const char* data, size_t count);
  void SetHeader(std::string header);
  void SetHeaderFrame(std::string head, std::string tail);
  void AppendHeaderBlock(std::string_view text);
  void WaitFlushed();
  std::string CurrentFileName() const;
  bool InError() const;
  std::string ErrorText() const;

  void ThreadLoop();
  // Asks the thread to write out what is queued and end.
  void Terminate();
  // Asks the thread to stop where it is and wait for ever (the module is
  // being unloaded), and waits up to limitMs on the clock until it does.
  void Park(int64_t limitMs);
  // Waits until the thread has ended, at most limitMs on the clock.
  bool WaitStopped(int64_t limitMs);
  // Writes out everything queued from the calling thread, then closes.
  void FlushAllAndClose();

  const TLogFiles files_;
  const uint8_t options_;
  const int64_t rotateSize_;
  const int32_t archiveCount_;
  platform::Clock& clock_;

 private:
  void Flush();
  // Flushes until the ring is empty: one flush stops early at a rotation.
  void FlushAll();
  void FlushUnguarded();
  void CloseFile();
  size_t UsedLocked() const;
  size_t FreeLocked() const;

  // The ring and its positions, guarded by bufferLock_.
  std::vector<char> ring_;
  size_t readPos_ = 0;
  size_t writePos_ = 0;
  mutable std::mutex bufferLock_;
  std::condition_variable dataEvent_;     // bytes were queued, or termination
  std::condition_variable spaceEvent_;    // bytes were written out
  std::condition_variable stoppedEvent_;  // the thread has ended
  bool dataPending_ = false;
  bool terminate_ = false;
  bool stopped_ = false;
  bool started_ = false;       // the thread runs its loop
  bool parked_ = false;        // the thread is to park
  bool parkedThread_ = false;  // and has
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
};

TQueuedWriteFile::TQueuedWriteFile(std::string fileName, uint8_t options, int64_t rotateSize,
                                   size_t bufferSize, int32_t archiveCount, std::string archiveStem,
                                   platform::Clock& clock)
    : core_(std::make_shared<Core>(std::move(fileName), options, rotateSize, bufferSize,
                                   archiveCount, archiveStem, clock)),
      clock_(clock) {
  if ((options & kSynchronous) == 0) {
    thread_ = std::thread([core = core_] { core->ThreadLoop(); });
  }
}

TQueuedWriteFile::~TQueuedWriteFile() {
  if (!thread_.joinable()) {
    core_->FlushAllAndClose();
    return;
  }
  if (platform::ModuleUnloading()) {
    // The system holds the loader lock: the thread could not end, and
    // joining it would wait forever. The thread is parked in a wait that
    // nothing ends, where it stays, keeping its core, once the module's code
    // is gone; what is queued is written from here.
    core_->Park(kStopWaitMs);
    core_->FlushAllAndClose();
    thread_.detach();
    return;
  }
  core_->Terminate();
  if (core_->WaitStopped(kStopWaitMs)) {
    thread_.join();
    return;
  }
  // The thread hangs in the file system; closing the device must not.
  platform::DebugOutput("Log writer of " + core_->files_.BaseName() + " did not stop within " +
                        std::to_string(kStopWaitMs) + " ms and is left to finish alone");
  thread_.detach();
}

size_t TQueuedWriteFile::Write(const char* data, size_t count) {
  return core_->Write(data, count);
}
void TQueuedWriteFile::SetHeader(std::string header) {
  core_->SetHeader(std::move(header));
}
void TQueuedWriteFile::SetHeaderFrame(std::string head, std::string tail) {
  core_->SetHeaderFrame(std::move(head), std::move(tail));
}
void TQueuedWriteFile::AppendHeaderBlock(std::string_view text) {
  core_->AppendHeaderBlock(text);
}
void TQueuedWriteFile::WaitFlushed() {
  core_->WaitFlushed();
}
const std::string& TQueuedWriteFile::BaseFileName() const {
  return core_->files_.BaseName();
}
std::string TQueuedWriteFile::CurrentFileName() const {
  return core_->CurrentFileName();
}
std::string TQueuedWriteFile::ArchiveFolder() const {
  return core_->files_.ArchiveFolder();
}
bool TQueuedWriteFile::InError() const {
  return core_->InError();
}
std::string TQueuedWriteFile::ErrorText() const {
  return core_->ErrorText();
}

size_t TQueuedWriteFile::Core::UsedLocked() const {
  return writePos_ >= readPos_ ? writePos_ - readPos_ : writePos_ + ring_.size() - readPos_;
}

size_t TQueuedWriteFile::Core::FreeLocked() const {
  return ring_.size() - 1 - UsedLocked();
}

size_t TQueuedWriteFile::Core::Write(const char* data, size_t count) {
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

void TQueuedWriteFile::Core::SetHeader(std::string header) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(header);
  headerBlock_.clear();
  headerTail_.clear();
}

void TQueuedWriteFile::Core::SetHeaderFrame(std::string head, std::string tail) {
  std::lock_guard<std::mutex> guard(headerLock_);
  header_ = std::move(head);
  headerBlock_.clear();
  headerTail_ = std::move(tail);
}

void TQueuedWriteFile::Core::AppendHeaderBlock(std::string_view text) {
  std::lock_guard<std::mutex> guard(headerLock_);
  headerBlock_ += text;
}

void TQueuedWriteFile::Core::WaitFlushed() {
  if ((options_ & kSynchronous) != 0) {
    FlushAll();
    return;
  }
  while (true) {
    {
      std::unique_lock<std::mutex> guard(bufferLock_);
      if (stopped_) break;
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
  FlushAll();
}

std::string TQueuedWriteFile::Core::CurrentFileName() const {
  std::lock_guard<std::mutex> guard(flushLock_);
  return currentName_;
}

bool TQueuedWriteFile::Core::InError() const {
  std::lock_guard<std::mutex> guard(bufferLock_);
  return inError_;
}

std::string TQueuedWriteFile::Core::ErrorText() const {
  std::lock_guard<std::mutex> guard(bufferLock_);
  return errorText_;
}

void TQueuedWriteFile::Core::ThreadLoop() {
  {
    std::lock_guard<std::mutex> guard(bufferLock_);
    started_ = true;
  }
  while (true) {
    bool stop = false;
    {
      std::unique_lock<std::mutex> guard(bufferLock_);
      if (parked_) {
        parkedThread_ = true;
        stoppedEvent_.notify_all();
        dataEvent_.wait(guard, [] { return false; });
      }
      if (inError_) {
        // A failed flush is retried after a pause or as soon as new data arrives.
        dataEvent_.wait_for(guard, std::chrono::milliseconds(2000),
                            [this] { return dataPending_ || parked_; });
      } else {
        dataEvent_.wait(guard, [this] { return dataPending_ || parked_; });
      }
      if (parked_) continue;
      dataPending_ = false;
      stop = terminate_;
    }
    if (stop) break;
    Flush();
  }
  FlushAllAndClose();
  std::lock_guard<std::mutex> guard(bufferLock_);
  stopped_ = true;
  stoppedEvent_.notify_all();
}

void TQueuedWriteFile::Core::Park(int64_t limitMs) {
  std::unique_lock<std::mutex> guard(bufferLock_);
  parked_ = true;
  dataEvent_.notify_all();
  // A thread that has not started waits for the loader lock we hold.
  if (!started_) return;
  const int64_t deadline = clock_.MonotonicMs() + limitMs;
  while (!parkedThread_ && !stopped_ && clock_.MonotonicMs() < deadline)
    stoppedEvent_.wait_for(guard, std::chrono::milliseconds(20));
}

void TQueuedWriteFile::Core::Terminate() {
  {
    std::lock_guard<std::mutex> guard(bufferLock_);
    terminate_ = true;
    dataPending_ = true;
  }
  dataEvent_.notify_all();
}

bool TQueuedWriteFile::Core::WaitStopped(int64_t limitMs) {
  // Measured on the injected clock, looked at in short real-time slices.
  const int64_t deadline = clock_.MonotonicMs() + limitMs;
  std::unique_lock<std::mutex> guard(bufferLock_);
  while (!stopped_) {
    if (clock_.MonotonicMs() >= deadline) return false;
    stoppedEvent_.wait_for(guard, std::chrono::milliseconds(20));
  }
  return true;
}

void TQueuedWriteFile::Core::FlushAllAndClose() {
  FlushAll();
  std::lock_guard<std::mutex> guard(flushLock_);
  CloseFile();
}

void TQueuedWriteFile::Core::CloseFile() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void TQueuedWriteFile::Core::FlushAll() {
  while (true) {
    Flush();
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() == 0 || inError_) return;
  }
}

void TQueuedWriteFile::Core::Flush() {
  std::lock_guard<std::mutex> guard(flushLock_);
  try {
    FlushUnguarded();
    std::lock_guard<std::mutex> buffer(bufferLock_);
    inError_ = false;
    errorText_.clear();
  } catch (const std::exception& e) {
    CloseFile();
    std::lock_guard<std::mutex> buffer(bufferLock_);
    inError_ = true;
    errorText_ = e.what();
  }
  spaceEvent_.notify_all();
}

void TQueuedWriteFile::Core::FlushUnguarded() {
  {
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() == 0) {
      spaceEvent_.notify_all();
      return;
    }
  }
  const std::string dated = files_.DatedName(clock_.Now());
  if (dated != currentName_) {
    CloseFile();
    currentName_ = dated;
  }
  bool newFile = false;
  if (file_ == nullptr) {
    std::error_code ec;
    if (!fs::exists(FsPath(currentName_), ec)) {
      if (!files_.Folder().empty()) fs::create_directories(FsPath(files_.Folder()), ec);
      newFile = true;
    }
    file_ = platform::OpenFile(currentName_, "ab");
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

  if (rotate || (options_ & kKeepOpen) == 0) CloseFile();
  if (rotate) {
    const std::string rotated = files_.RotatedName(clock_.Now());
    std::error_code ec;
    fs::rename(FsPath(currentName_), FsPath(rotated), ec);
    if (ec)
      throw std::runtime_error("Cannot rename log file " + currentName_ + ": " + ec.message());
    newFile = true;
  }
  if (newFile) {
    const std::string failure = files_.Archive(currentName_, archiveCount_, clock_);
    if (!failure.empty()) throw std::runtime_error(failure);
  }
  // Bytes that arrived during a rotation go to the fresh file right away.
  if (rotate) {
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (UsedLocked() > 0) dataPending_ = true;
  }
  if (rotate) dataEvent_.notify_one();
}

}  // namespace tessan
