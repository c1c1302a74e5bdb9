#include "panel/Workers.h"

namespace tessan::emu::panel {
namespace {

// Whether the connection this thread serves is an event stream.
thread_local bool holdsStream = false;

}  // namespace

Workers::Workers(size_t requestWorkers, size_t maxStreams)
    : requestWorkers_(requestWorkers), maxStreams_(maxStreams) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < requestWorkers_; ++i)
    StartThread();
}

Workers::~Workers() {
  shutdown();
}

void Workers::StartThread() {
  threads_.emplace_back([this] { Loop(); });
}

void Workers::enqueue(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
}

void Workers::shutdown() {
  std::vector<std::thread> threads;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    shutdown_ = true;
    threads.swap(threads_);
  }
  ready_.notify_all();
  for (std::thread& t : threads) {
    if (t.joinable()) t.join();
  }
}

bool Workers::BecomeStream() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (holdsStream) return true;
  if (streams_ >= maxStreams_ || shutdown_) return false;
  ++streams_;
  holdsStream = true;
  // Threads beyond the streams are the request workers; the threads never
  // exceed the request workers plus the cap on streams.
  if (threads_.size() - streams_ < requestWorkers_) StartThread();
  return true;
}

size_t Workers::Streams() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return streams_;
}

size_t Workers::RequestWorkers() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size() > streams_ ? threads_.size() - streams_ : 0;
}

void Workers::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // shut down, nothing left to serve
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    if (holdsStream) {
      // The stream's connection is over: the thread serves requests again.
      const std::lock_guard<std::mutex> lock(mutex_);
      --streams_;
      holdsStream = false;
    }
  }
}

}  // namespace tessan::emu::panel
