// The threads the panel's server runs its connections on. Requests need a
// worker only for as long as they take; an event stream holds its thread
// for as long as the page stays open. So a thread that turns into a stream
// leaves the request workers, and a new worker takes its place: however
// many pages listen, the same number of workers stays free for the page,
// the snapshot and the buttons. Streams are capped; past the cap the panel
// answers 503 and the page polls instead.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessan::emu::panel {

class Workers final : public httplib::TaskQueue {
 public:
  Workers(size_t requestWorkers, size_t maxStreams);
  ~Workers() override;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // httplib: a connection to serve; and the end of serving.
  void enqueue(std::function<void()> job) override;
  void shutdown() override;

  // On the thread of a connection about to become an event stream: the
  // thread leaves the request workers until its connection ends, and
  // another worker is started when fewer than the request workers would
  // be left. False when the streams are at their cap.
  bool BecomeStream();

  size_t Streams() const;
  // Workers free for requests: threads that hold no stream.
  size_t RequestWorkers() const;

 private:
  void Loop();
  void StartThread();  // with the lock held

  const size_t requestWorkers_;
  const size_t maxStreams_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t streams_ = 0;
  bool shutdown_ = false;
};

}  // namespace tessan::emu::panel
