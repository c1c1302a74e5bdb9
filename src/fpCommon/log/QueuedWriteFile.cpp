#include "fpCommon/log/QueuedWriteFile.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "fpCommon/log/LogOutput.h"
#include "fpCommon/log/LogRing.h"
#include "platform/Diagnostics.h"
#include "platform/Module.h"

namespace tessan {
namespace {

// How long a writer in error waits before it tries again, unless new lines
// or a flush request come first; and how long a caller blocked on a full
// ring of a failing writer waits before it tells again.
constexpr std::chrono::milliseconds kRetryPause{2000};

// Bytes of an old file compressed between two looks at the ring: some
// 50 µs of work, in which callers logging flat out fill about a quarter of
// the ring.
constexpr size_t kArchiveSliceBytes = size_t{16} * 1024;

}  // namespace

// Everything the writer's thread touches; shared by the writer and its
// thread, so a thread left running past its writer still has it.
class TQueuedWriteFile::Core {
 public:
  Core(std::string fileName, uint8_t options, int64_t rotateSize, size_t bufferSize,
       int32_t archiveCount, const std::string& archiveStem, platform::Clock& clock)
      : options_(options),
        rotateSize_(rotateSize),
        clock_(clock),
        ring_(bufferSize),
        batchBytes_(std::max<size_t>(ring_.Size() / 4, 1)),
        output_(std::move(fileName), archiveStem, archiveCount, (options & kKeepOpen) != 0, clock) {
  }

  void Write(std::span<const std::string_view> parts);
  void WaitFlushed();
  void SetFailureListener(FailureListener listener);
  std::string CurrentFileName() const;
  bool InError() const;
  std::string ErrorText() const;

  void ThreadLoop();
  // Asks the thread to write out what is queued and end.
  void Terminate();
  // Asks the thread to stop where it is and wait for ever (the module is
  // being unloaded), and waits up to limitMs on the clock until it does.
  // Returns whether the output is free for the caller: the thread parked,
  // ended or never started.
  bool Park(int64_t limitMs);
  // Waits until the thread has ended, at most limitMs on the clock.
  bool WaitStopped(int64_t limitMs);
  // Writes out everything queued from the calling thread, then closes.
  void FlushAllAndClose();

  const TLogFiles& Files() const { return output_.Files(); }
  TLogOutput& Output() { return output_; }  // only its header is for callers

  const uint8_t options_;
  const int64_t rotateSize_;
  platform::Clock& clock_;

 private:
  // What the thread is doing, as far as callers need to know to decide
  // whether a line must wake it.
  enum class Activity {
    kIdle,       // nothing queued: the next line wakes it
    kGathering,  // lines queued, waiting for more: a quarter of the ring wakes it
    kWriting,    // it will look at the ring again by itself
  };

  // After bytes were queued: whether the thread must be woken (and notes it).
  bool WakeNeededLocked();
  // A record that does not fit the ring at once, or any record of a
  // synchronous writer: queued under the writers lock, in pieces if need be.
  void WriteInPieces(std::span<const std::string_view> parts, size_t total);
  // The waits of a record queued in pieces, on a synchronous writer and
  // on the thread. Both return false when a writer in error drops the rest
  // of the record.
  bool WaitWhileFullInError();
  bool WaitForRoom();
  // What the thread does next, after the wait its state asks for (under
  // the buffer lock): look at its state again, write out the ring (and
  // archive a slice when due), or only archive a slice.
  enum class Turn { kLookAgain, kWrite, kArchiveOnly };
  Turn WaitForTurn(std::unique_lock<std::mutex>& guard);
  // Writes out whole records, or with `all` every queued byte (a record
  // that does not fit the ring, a stop) and the archiving that is due.
  void Flush(bool all);
  // The thread's share of the archiving between two batches.
  void ArchiveSlice();
  void FlushAll();
  void FlushUnguarded(bool all);
  // The bytes the next batch writes out, and whether it ends where a record
  // ends; then writing them out (throws when the file takes fewer).
  size_t PlanBatch(bool all, bool& endsRecord);
  void WriteBatch(size_t planned);
  // A caller's wait on a full ring of a writer in error.
  void ReportFullWhileInError(std::unique_lock<std::mutex>& guard);
  // Whether a record that does not fit is dropped whole: the writer is in
  // error and told to drop. Under the buffer lock.
  bool DropsLocked(size_t total) const;
  // The outcome of a flush or an archiving slice: the error state, and the
  // listener told when writing starts to fail.
  void Settle(const std::string& failure);

  // The ring and the thread's state, guarded by bufferLock_.
  TLogRing ring_;
  const size_t batchBytes_;
  mutable std::mutex bufferLock_;
  std::condition_variable dataEvent_;       // bytes to write, a flush request, or termination
  std::condition_variable spaceEvent_;      // bytes were written out, or a flush ended
  std::condition_variable stoppedEvent_;    // the thread has ended or parked
  Activity activity_ = Activity::kWriting;  // until the thread first looks
  bool wakeRequested_ = false;
  bool flushRequested_ = false;
  int spaceWaiters_ = 0;         // callers blocked on a full ring
  bool archiving_ = false;       // old files wait to be packed
  bool recordInPieces_ = false;  // a record is being queued under the writers lock
  uint64_t flushCount_ = 0;      // flushes ended, well or not
  bool terminate_ = false;
  bool stopped_ = false;
  bool started_ = false;       // the thread runs its loop
  bool parked_ = false;        // the thread is to park
  bool parkedThread_ = false;  // and has
  bool inError_ = false;
  std::string errorText_;
  bool failureTold_ = false;  // the listener heard of the failure under way

  std::mutex listenerLock_;
  FailureListener listener_;

  std::mutex writersLock_;        // one record in pieces at a time, so records keep their order
  mutable std::mutex flushLock_;  // the output belongs to the flushing side
  TLogOutput output_;

  // The thread's own.
  std::chrono::steady_clock::time_point lastWrite_;
};

TQueuedWriteFile::TQueuedWriteFile(std::string fileName, uint8_t options, int64_t rotateSize,
                                   size_t bufferSize, int32_t archiveCount,
                                   const std::string& archiveStem, platform::Clock& clock)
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
    // is gone; what is queued is written from here. A thread that does not
    // park in time is stuck in the middle of a write, waiting for the loader
    // lock itself, and holds the output: taking it would wait forever too,
    // so what is queued stays unwritten.
    if (core_->Park(kStopWaitMs)) core_->FlushAllAndClose();
    thread_.detach();
    return;
  }
  core_->Terminate();
  if (core_->WaitStopped(kStopWaitMs)) {
    thread_.join();
    return;
  }
  // The thread hangs in the file system; closing the device must not.
  platform::DebugOutput("Log writer of " + core_->Files().BaseName() + " did not stop within " +
                        std::to_string(kStopWaitMs) + " ms and is left to finish alone");
  thread_.detach();
}

size_t TQueuedWriteFile::Write(const char* data, size_t count) {
  const std::string_view part(data, count);
  core_->Write({&part, 1});
  return count;
}
void TQueuedWriteFile::Write(std::span<const std::string_view> parts) {
  core_->Write(parts);
}
void TQueuedWriteFile::SetHeader(std::string header) {
  core_->Output().SetHeader(std::move(header));
}
void TQueuedWriteFile::SetHeaderFrame(std::string head, std::string tail) {
  core_->Output().SetHeaderFrame(std::move(head), std::move(tail));
}
void TQueuedWriteFile::AppendHeaderBlock(std::string_view text) {
  core_->Output().AppendHeaderBlock(text);
}
void TQueuedWriteFile::SetFailureListener(FailureListener listener) {
  core_->SetFailureListener(std::move(listener));
}
void TQueuedWriteFile::WaitFlushed() {
  core_->WaitFlushed();
}
const std::string& TQueuedWriteFile::BaseFileName() const {
  return core_->Files().BaseName();
}
std::string TQueuedWriteFile::CurrentFileName() const {
  return core_->CurrentFileName();
}
std::string TQueuedWriteFile::ArchiveFolder() const {
  return core_->Files().ArchiveFolder();
}
bool TQueuedWriteFile::InError() const {
  return core_->InError();
}
std::string TQueuedWriteFile::ErrorText() const {
  return core_->ErrorText();
}

bool TQueuedWriteFile::Core::WakeNeededLocked() {
  if (activity_ == Activity::kIdle) {
    activity_ = Activity::kGathering;
    return true;
  }
  if (activity_ == Activity::kGathering && !wakeRequested_ && ring_.Used() >= batchBytes_) {
    wakeRequested_ = true;
    return true;
  }
  return false;
}

void TQueuedWriteFile::Core::Write(std::span<const std::string_view> parts) {
  size_t total = 0;
  for (const std::string_view part : parts)
    total += part.size();
  const bool synchronous = (options_ & kSynchronous) != 0;
  if (!synchronous) {
    // The common case takes the buffer lock alone: the record fits, and no
    // other record is being queued in pieces that it could get between.
    bool queued = false;
    bool wake = false;
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      if (!recordInPieces_ && ring_.Free() >= total) {
        ring_.Put(parts, 0);
        queued = true;
        wake = WakeNeededLocked();
      } else if (DropsLocked(total)) {
        return;
      }
    }
    if (wake) dataEvent_.notify_one();
    if (queued) return;
  }
  WriteInPieces(parts, total);
}

void TQueuedWriteFile::Core::WriteInPieces(std::span<const std::string_view> parts, size_t total) {
  std::lock_guard<std::mutex> writers(writersLock_);
  // Until this record is in, other records wait for the writers lock.
  struct Pieces {
    Core& core;
    explicit Pieces(Core& c) : core(c) {
      std::lock_guard<std::mutex> guard(core.bufferLock_);
      core.recordInPieces_ = true;
    }
    ~Pieces() {
      std::lock_guard<std::mutex> guard(core.bufferLock_);
      core.recordInPieces_ = false;
    }
  } pieces(*this);
  const bool synchronous = (options_ & kSynchronous) != 0;
  {
    // A failing disk drops whole lines rather than the end of one.
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (DropsLocked(total)) return;
  }
  size_t done = 0;
  while (true) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      done += ring_.Put(parts, done);
      wake = WakeNeededLocked();
    }
    if (wake) dataEvent_.notify_one();
    if (synchronous) {
      // A record that does not fit goes out in pieces, into one file.
      Flush(done < total);
      if (done == total) return;
      if (!WaitWhileFullInError()) break;
      continue;
    }
    if (done == total) return;
    if (!WaitForRoom()) break;
  }
  // Dropped: the part already queued must not wait for the rest for ever.
  std::lock_guard<std::mutex> guard(bufferLock_);
  ring_.AbandonRecord();
}

bool TQueuedWriteFile::Core::DropsLocked(size_t total) const {
  return inError_ && (options_ & kDropOnError) != 0 && ring_.Free() < total;
}

bool TQueuedWriteFile::Core::WaitWhileFullInError() {
  std::unique_lock<std::mutex> guard(bufferLock_);
  if (inError_ && ring_.Free() == 0) {
    if ((options_ & kDropOnError) != 0) return false;
    ReportFullWhileInError(guard);
  }
  return true;
}

bool TQueuedWriteFile::Core::WaitForRoom() {
  // Ring full: the thread writes at once, the start of this record
  // included, and the caller waits until there is room.
  std::unique_lock<std::mutex> guard(bufferLock_);
  if (!inError_) {
    ++spaceWaiters_;
    wakeRequested_ = true;
    dataEvent_.notify_one();
    spaceEvent_.wait(guard, [this] { return ring_.Free() > 0 || inError_; });
    --spaceWaiters_;
    if (!inError_) return true;
  }
  if ((options_ & kDropOnError) != 0) return false;
  ReportFullWhileInError(guard);
  return true;
}

void TQueuedWriteFile::Core::ReportFullWhileInError(std::unique_lock<std::mutex>& guard) {
  const std::string text = errorText_;
  guard.unlock();
  platform::ShowErrorBox(text, "Error");
  platform::DebugOutput(text);
  guard.lock();
  // The box is modal on Windows; elsewhere pace the retries.
  ++spaceWaiters_;
  dataEvent_.notify_one();
  spaceEvent_.wait_for(guard, kRetryPause, [this] { return ring_.Free() > 0; });
  --spaceWaiters_;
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
      // An error counts as the answer only when a flush after this request
      // met it: an older one may be cured by the retry this asks for.
      const uint64_t seen = flushCount_;
      flushRequested_ = true;
      dataEvent_.notify_one();
      spaceEvent_.wait(guard, [&] {
        return (ring_.Used() == 0 && !archiving_) || (inError_ && flushCount_ != seen) || stopped_;
      });
    }
    // The bytes are out; the flush that wrote them may still be rotating.
    // It holds the flush lock until it is done.
    std::lock_guard<std::mutex> flushing(flushLock_);
    std::lock_guard<std::mutex> guard(bufferLock_);
    if ((ring_.Used() == 0 && !archiving_) || inError_) return;
  }
  FlushAll();
}

std::string TQueuedWriteFile::Core::CurrentFileName() const {
  std::lock_guard<std::mutex> guard(flushLock_);
  return output_.CurrentName();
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
  std::unique_lock<std::mutex> guard(bufferLock_);
  started_ = true;
  while (true) {
    if (parked_) {
      parkedThread_ = true;
      stoppedEvent_.notify_all();
      dataEvent_.wait(guard, [] { return false; });
    }
    if (terminate_) break;
    const Turn turn = WaitForTurn(guard);
    if (turn == Turn::kLookAgain || parked_ || terminate_) continue;
    activity_ = Activity::kWriting;
    flushRequested_ = false;
    const bool archiving = archiving_;
    guard.unlock();
    if (turn == Turn::kWrite) {
      Flush(false);
      lastWrite_ = std::chrono::steady_clock::now();
    }
    if (archiving) ArchiveSlice();
    guard.lock();
  }
  guard.unlock();
  FlushAllAndClose();
  guard.lock();
  stopped_ = true;
  stoppedEvent_.notify_all();
  spaceEvent_.notify_all();
}

TQueuedWriteFile::Core::Turn TQueuedWriteFile::Core::WaitForTurn(
    std::unique_lock<std::mutex>& guard) {
  if (inError_) {
    // A failed flush is retried after a pause, or as soon as new data
    // or a flush request arrives.
    activity_ = Activity::kIdle;
    dataEvent_.wait_for(guard, kRetryPause, [this] {
      return activity_ != Activity::kIdle || flushRequested_ || spaceWaiters_ > 0 || terminate_ ||
             parked_;
    });
    return Turn::kWrite;
  }
  if (ring_.Used() == 0 && !flushRequested_) {
    if (archiving_) return Turn::kArchiveOnly;
    activity_ = Activity::kIdle;
    dataEvent_.wait(guard, [this] {
      return activity_ != Activity::kIdle || flushRequested_ || terminate_ || parked_;
    });
    return Turn::kLookAgain;
  }
  if (ring_.Used() >= batchBytes_ || flushRequested_ || spaceWaiters_ > 0) return Turn::kWrite;
  if (archiving_) {
    // Between slices of the archiving the lines gather as they would
    // in the pause.
    const bool gathered =
        std::chrono::steady_clock::now() - lastWrite_ >= std::chrono::milliseconds(kGatherMs);
    return gathered ? Turn::kWrite : Turn::kArchiveOnly;
  }
  // Let the lines of one exchange with the printer gather into one write.
  activity_ = Activity::kGathering;
  wakeRequested_ = false;
  dataEvent_.wait_for(guard, std::chrono::milliseconds(kGatherMs), [this] {
    return wakeRequested_ || flushRequested_ || spaceWaiters_ > 0 || terminate_ || parked_;
  });
  return Turn::kWrite;
}

bool TQueuedWriteFile::Core::Park(int64_t limitMs) {
  std::unique_lock<std::mutex> guard(bufferLock_);
  parked_ = true;
  dataEvent_.notify_all();
  // A thread that has not started waits for the loader lock we hold.
  if (!started_) return true;
  const int64_t deadline = clock_.MonotonicMs() + limitMs;
  while (!parkedThread_ && !stopped_ && clock_.MonotonicMs() < deadline)
    stoppedEvent_.wait_for(guard, std::chrono::milliseconds(20));
  return parkedThread_ || stopped_;
}

void TQueuedWriteFile::Core::Terminate() {
  {
    std::lock_guard<std::mutex> guard(bufferLock_);
    terminate_ = true;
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
  output_.Close();
}

void TQueuedWriteFile::Core::FlushAll() {
  while (true) {
    Flush(true);
    std::lock_guard<std::mutex> guard(bufferLock_);
    if (ring_.Used() == 0 || inError_) return;
  }
}

void TQueuedWriteFile::Core::Flush(bool all) {
  std::lock_guard<std::mutex> guard(flushLock_);
  std::string failure;
  try {
    FlushUnguarded(all);
  } catch (const std::exception& e) {
    // The file is opened afresh on the next attempt; what was not written
    // stays queued for it.
    output_.Close();
    failure = e.what();
  }
  if (all || (options_ & kSynchronous) != 0) {
    const std::string archived = output_.Archive(TLogOutput::kWholeArchive);
    if (failure.empty()) failure = archived;
  }
  Settle(failure);
}

void TQueuedWriteFile::Core::Settle(const std::string& failure) {
  bool tell = false;
  {
    std::lock_guard<std::mutex> buffer(bufferLock_);
    inError_ = !failure.empty();
    errorText_ = failure;
    tell = inError_ && !failureTold_;
    failureTold_ = inError_;
    archiving_ = output_.ArchivePending();
    ++flushCount_;
  }
  spaceEvent_.notify_all();
  if (tell) {
    platform::DebugOutput(failure);
    std::lock_guard<std::mutex> guard(listenerLock_);
    if (listener_) listener_(failure);
  }
}

void TQueuedWriteFile::Core::SetFailureListener(FailureListener listener) {
  std::lock_guard<std::mutex> guard(listenerLock_);
  listener_ = std::move(listener);
}

void TQueuedWriteFile::Core::ArchiveSlice() {
  std::lock_guard<std::mutex> guard(flushLock_);
  const std::string failure = output_.Archive(kArchiveSliceBytes);
  if (!failure.empty()) {
    Settle(failure);
    return;
  }
  {
    std::lock_guard<std::mutex> buffer(bufferLock_);
    archiving_ = output_.ArchivePending();
  }
  spaceEvent_.notify_all();
}

void TQueuedWriteFile::Core::FlushUnguarded(bool all) {
  while (true) {
    bool endsRecord = false;
    const size_t planned = PlanBatch(all, endsRecord);
    if (planned == 0) break;
    output_.Open();
    WriteBatch(planned);
    // A file past its size is rotated between two records: a record cut by
    // a full ring goes whole into the file it started in.
    if (rotateSize_ > 0 && output_.Size() > rotateSize_ && endsRecord) {
      output_.Rotate();
      continue;
    }
    if (!all) break;
  }
  output_.Done();
}

size_t TQueuedWriteFile::Core::PlanBatch(bool all, bool& endsRecord) {
  std::lock_guard<std::mutex> guard(bufferLock_);
  // Whole records first; the start of a record only when it is stuck in a
  // ring too full to take the rest, or at a stop.
  const size_t whole = ring_.WholeUsed();
  endsRecord = whole > 0;
  return whole > 0 || !(all || spaceWaiters_ > 0) ? whole : ring_.Used();
}

void TQueuedWriteFile::Core::WriteBatch(size_t planned) {
  while (planned > 0) {
    std::string_view chunk;
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      chunk = ring_.Contiguous(planned);
    }
    // Only this side takes bytes out of the ring, so they stay put while
    // they are written outside the buffer lock.
    const size_t written = output_.Write(chunk);
    {
      std::lock_guard<std::mutex> guard(bufferLock_);
      ring_.Consume(written);
    }
    spaceEvent_.notify_all();
    if (written < chunk.size()) {
      throw std::runtime_error("Cannot write log file " + output_.CurrentName());
    }
    planned -= written;
  }
}

}  // namespace tessan
