#include "posix/Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "core/link/Pacing.h"
#include "posix/Fd.h"
#include "posix/Net.h"
#include "posix/Pty.h"

namespace tessan::emu::posix {
namespace {

int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kIdleWakeNs = 500 * kNsPerMs;
// A timed wait on a busy machine ends tens of microseconds late, now and
// then more; the moment a paced run ends is waited for by polling without
// sleeping for this long before it. Bytes in the middle of a run need no
// such care: a late one goes with the next, and the run keeps its end.
constexpr int64_t kEndOfRunSpinNs = 100000;
constexpr size_t kMaxControlLine = 4096;

// Bytes that arrived together and are heard one byte time after another,
// as on a serial line, however fast the other side wrote them.
struct Arrival {
  Bytes bytes;
  PacedRun run;
};

// A printer port: a connected TCP client or the pseudo-terminal's master.
struct Channel {
  std::string name;  // "tcp" or "pty"
  int fd = -1;
  UniqueFd owned;  // TCP only; the pseudo-terminal belongs to Pty
  std::unique_ptr<LinkSession> session;
  std::deque<OutStep> queue;
  size_t sent = 0;           // bytes of the front step already written
  int64_t holdUntilNs = -1;  // end of the pause at the front, -1 = not started
  // Pacing of what is sent: the front step's bytes on the schedule of their
  // run, which starts when the line is free of what went before.
  std::optional<PacedRun> out;
  int64_t outFreeNs = 0;
  // Pacing of what arrives, with the same schedule.
  std::deque<Arrival> inbound;
  int64_t inFreeNs = 0;
};

struct ControlClient {
  UniqueFd fd;
  std::string in;
  std::string out;
};

}  // namespace

class Server::Impl {
 public:
  Impl(Emulator& emu, Trace& trace, ServerConfig cfg)
      : emu_(emu), trace_(trace), cfg_(std::move(cfg)), pace_(cfg_.baud) {
    emu_.Stats().baud = pace_.Baud();
  }

  bool Open(std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = LastErrorText("pipe");
      return false;
    }
    wakeRead_.Reset(fds[0]);
    wakeWrite_.Reset(fds[1]);
    if (cfg_.tcpPort) {
      tcpListen_ = ListenLoopback(*cfg_.tcpPort, tcpPort_, error);
      if (!tcpListen_.Valid()) return false;
    }
    if (cfg_.controlPort) {
      controlListen_ = ListenLoopback(*cfg_.controlPort, controlPort_, error);
      if (!controlListen_.Valid()) return false;
    }
    if (cfg_.ptyLink) {
      pty_ = std::make_unique<Pty>();
      if (!pty_->Open(*cfg_.ptyLink, error)) return false;
      ptyChannel_ = std::make_unique<Channel>();
      ptyChannel_->name = "pty";
      ptyChannel_->fd = pty_->MasterFd();
      ptyChannel_->session = emu_.NewSession();
      trace_.Event("pty", "open " + pty_->SlavePath());
    }
    return true;
  }

  void Run(int stopFd) {
    if (pace_.Paced()) {
      // A byte at 115200 baud takes 87 us; the kernel's usual 50 us of slack
      // on each timed wait would make every wake-up late by most of one.
      ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    while (!emu_.QuitRequested() && !stop_) {
      Turn turn = PrepareTurn(stopFd);
      const timespec timeout{static_cast<time_t>(turn.waitNs / 1000000000),
                             static_cast<long>(turn.waitNs % 1000000000)};
      if (::ppoll(turn.fds.data(), turn.fds.size(), &timeout, nullptr) < 0 && errno != EINTR) break;
      if (!HandleTurn(turn)) break;
    }
    FlushControls();
    // Whoever still waits for a job hears that it will not run.
    const std::lock_guard<std::mutex> lock(jobsMutex_);
    loopOver_ = true;
    jobs_.clear();
    jobsDone_.notify_all();
  }

  void Stop() {
    stop_ = true;
    Wake();
  }

  bool RunOnLoop(const std::function<void()>& fn) {
    Job job{&fn};
    std::unique_lock<std::mutex> lock(jobsMutex_);
    if (loopOver_) return false;
    jobs_.push_back(&job);
    Wake();
    jobsDone_.wait(lock, [&] { return job.ran || loopOver_; });
    return job.ran;
  }

  int TcpPort() const { return tcpListen_.Valid() ? tcpPort_ : -1; }
  int ControlPort() const { return controlListen_.Valid() ? controlPort_ : -1; }
  std::string PtyPath() const { return pty_ ? pty_->SlavePath() : std::string(); }

 private:
  // What one turn of the loop waits for: the descriptors, where each one is
  // in the list (SIZE_MAX: not there), and how long it may sleep.
  struct Turn {
    std::vector<pollfd> fds;
    size_t wake = SIZE_MAX, stop = SIZE_MAX, tcpListen = SIZE_MAX, controlListen = SIZE_MAX;
    std::vector<std::pair<Channel*, size_t>> channels;
    std::vector<size_t> controls;
    int64_t waitNs = 0;

    size_t Add(int fd, short events) {
      fds.push_back(pollfd{fd, events, 0});
      return fds.size() - 1;
    }
    bool Ready(size_t i, short events) const {
      return i != SIZE_MAX && (fds[i].revents & events) != 0;
    }
  };
  static constexpr short kAnyEvent = -1;
  static constexpr short kReadable = POLLIN | POLLHUP | POLLERR;

  // When the next turn must wake: at the latest after the idle interval, at
  // a paced byte's time, and a little before the end of a paced run.
  struct WakeTimes {
    int64_t at;
    int64_t runEndAt = INT64_MAX;
    void For(int64_t when, bool endsRun) {
      int64_t& slot = endsRun ? runEndAt : at;
      slot = std::min(slot, when);
    }
  };

  // What a printer channel waits for; its paced bytes set the wake times.
  short ChannelEvents(const Channel& ch, int64_t now, WakeTimes& wake) const {
    short events = POLLIN;
    const int64_t due = NextDue(ch, now);
    if (due >= 0 && due <= now) events |= POLLOUT;
    if (due > now) wake.For(due, NextEndsRun(ch));
    if (!ch.inbound.empty()) {
      const PacedRun& heard = ch.inbound.front().run;
      wake.For(heard.NextSlotNs(), heard.NextIsLast());
    }
    return events;
  }

  Turn PrepareTurn(int stopFd) {
    Turn turn;
    const int64_t now = NowNs();
    WakeTimes wake{now + kIdleWakeNs};
    turn.wake = turn.Add(wakeRead_.Get(), POLLIN);
    if (stopFd >= 0) turn.stop = turn.Add(stopFd, POLLIN);
    if (tcpListen_.Valid()) turn.tcpListen = turn.Add(tcpListen_.Get(), POLLIN);
    if (controlListen_.Valid()) turn.controlListen = turn.Add(controlListen_.Get(), POLLIN);
    for (Channel* ch : {tcpChannel_.get(), ptyChannel_.get()}) {
      if (ch != nullptr)
        turn.channels.emplace_back(ch, turn.Add(ch->fd, ChannelEvents(*ch, now, wake)));
    }
    for (ControlClient& c : controls_) {
      turn.controls.push_back(
          turn.Add(c.fd.Get(), static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT))));
    }
    const int64_t sleepUntil =
        wake.runEndAt == INT64_MAX ? wake.at : std::min(wake.at, wake.runEndAt - kEndOfRunSpinNs);
    turn.waitNs = std::max<int64_t>(0, sleepUntil - now);
    return turn;
  }

  // Serves what the turn's wait found; false when a stop signal came.
  bool HandleTurn(const Turn& turn) {
    if (turn.Ready(turn.wake, kAnyEvent)) {
      Drain(wakeRead_.Get());
      RunJobs();
    }
    if (turn.Ready(turn.stop, kAnyEvent)) {
      trace_.Event("emu", "stop signal");
      return false;
    }
    if (turn.Ready(turn.tcpListen, POLLIN)) AcceptPrinterClient();
    if (turn.Ready(turn.controlListen, POLLIN)) AcceptControlClient();
    for (auto [ch, idx] : turn.channels) {
      // The TCP channel may have been replaced by a new client above.
      if (ch != tcpChannel_.get() && ch != ptyChannel_.get()) continue;
      if (turn.Ready(idx, kReadable)) ReadChannel(*ch);
    }
    for (Channel* ch : {tcpChannel_.get(), ptyChannel_.get()}) {
      if (ch != nullptr) HearPaced(*ch);
    }
    for (size_t i = 0; i < turn.controls.size() && i < controls_.size(); ++i) {
      if (turn.Ready(turn.controls[i], kReadable)) ReadControl(controls_[i]);
    }
    FlushChannels();
    FlushControls();
    return true;
  }

  struct Job {
    const std::function<void()>* fn;
    bool ran = false;
  };

  void Wake() {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &b, 1);
  }

  // The jobs other threads queued, in order; their threads wait meanwhile,
  // so a job may use what its caller holds.
  void RunJobs() {
    std::deque<Job*> batch;
    {
      const std::lock_guard<std::mutex> lock(jobsMutex_);
      batch.swap(jobs_);
    }
    if (batch.empty()) return;
    for (Job* job : batch) {
      try {
        (*job->fn)();
      } catch (...) {
        // A job that fails has still run; the loop goes on.
      }
    }
    const std::lock_guard<std::mutex> lock(jobsMutex_);
    for (Job* job : batch)
      job->ran = true;
    jobsDone_.notify_all();
  }

  static void Drain(int fd) {
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
  }

  // When the channel's next output may go: -1 = nothing to send.
  int64_t NextDue(const Channel& ch, int64_t now) const {
    if (ch.queue.empty()) return -1;
    const OutStep& front = ch.queue.front();
    if (front.kind == OutStep::Kind::kPause) {
      return ch.holdUntilNs < 0 ? now : ch.holdUntilNs;
    }
    if (front.kind == OutStep::Kind::kClose || !pace_.Paced()) return now;
    return ch.out ? ch.out->NextSlotNs() : pace_.SlotNs(ch.outFreeNs, 0);
  }

  // Whether the channel's next paced byte is the last of its run.
  static bool NextEndsRun(const Channel& ch) {
    if (ch.out) return ch.out->NextIsLast();
    return !ch.queue.empty() && ch.queue.front().kind == OutStep::Kind::kBytes &&
           ch.queue.front().bytes.size() == 1;
  }

  void AcceptPrinterClient() {
    UniqueFd fd = AcceptClient(tcpListen_.Get());
    if (!fd.Valid()) return;
    if (tcpChannel_) trace_.Event("tcp", "previous client replaced");
    tcpChannel_ = std::make_unique<Channel>();
    tcpChannel_->name = "tcp";
    tcpChannel_->fd = fd.Get();
    tcpChannel_->owned = std::move(fd);
    tcpChannel_->session = emu_.NewSession();
    trace_.Event("tcp", "connected");
  }

  void AcceptControlClient() {
    UniqueFd fd = AcceptClient(controlListen_.Get());
    if (fd.Valid()) controls_.push_back(ControlClient{std::move(fd), {}, {}});
  }

  void CloseChannel(Channel& ch, const char* why) {
    trace_.Event(ch.name, why);
    if (&ch == tcpChannel_.get()) {
      tcpChannel_.reset();
      return;
    }
    // A terminal cannot be hung up from this side: forget the link state and
    // anything still queued instead.
    ch.queue.clear();
    ch.inbound.clear();
    ch.sent = 0;
    ch.holdUntilNs = -1;
    ch.out.reset();
    ch.session = emu_.NewSession();
  }

  void ReadChannel(Channel& ch) {
    uint8_t buf[4096];
    const ssize_t n = ::read(ch.fd, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      if (&ch == tcpChannel_.get()) CloseChannel(ch, "disconnected");
      return;
    }
    trace_.In(ch.name, buf, static_cast<size_t>(n));
    const int64_t now = NowNs();
    if (!pace_.Paced()) {
      Hear(ch, buf, static_cast<size_t>(n), now);
      return;
    }
    // What arrives while earlier bytes are still being heard follows them.
    const PacedRun run(pace_, std::max(now, ch.inFreeNs), static_cast<size_t>(n));
    ch.inFreeNs = run.EndNs();
    ch.inbound.push_back(Arrival{Bytes(buf, buf + n), run});
  }

  // Hands the session bytes heard at `heardNs`; an answer starts on the line
  // then, or once what is queued before it has gone.
  void Hear(Channel& ch, const uint8_t* data, size_t size, int64_t heardNs) {
    const Output out = ch.session->Receive(data, size, NowNs() / kNsPerMs);
    if (ch.queue.empty()) ch.outFreeNs = std::max(ch.outFreeNs, heardNs);
    for (const OutStep& step : out.Steps())
      ch.queue.push_back(step);
  }

  // Hands the session the paced bytes whose time has come: every one due,
  // however late this wake-up is.
  void HearPaced(Channel& ch) {
    const int64_t now = NowNs();
    while (!ch.inbound.empty()) {
      Arrival& a = ch.inbound.front();
      const size_t due = a.run.DueBy(now);
      if (due == 0) return;
      const size_t from = a.run.PassedCount();
      a.run.Passed(due);
      const bool finished = a.run.Finished();
      if (finished) {
        emu_.Stats().pacedBytesIn += a.run.Size();
        emu_.Stats().pacedNsIn += static_cast<uint64_t>(now - a.run.StartNs());
      }
      // An answer's schedule starts where the last of these bytes was due,
      // not where this wake-up found it.
      Hear(ch, a.bytes.data() + from, due, a.run.LastPassedSlotNs());
      if (!finished) return;
      ch.inbound.pop_front();
    }
  }

  // The pause at the front of the queue: true once it is over and gone.
  bool PauseOver(Channel& ch, int64_t now) {
    if (ch.holdUntilNs < 0) {
      // Paced, the line holds still from the moment it is free.
      const int64_t from = pace_.Paced() ? ch.outFreeNs : now;
      ch.holdUntilNs = from + ch.queue.front().pauseMs * kNsPerMs;
    }
    if (now < ch.holdUntilNs) return false;
    ch.outFreeNs = std::max(ch.outFreeNs, ch.holdUntilNs);
    ch.holdUntilNs = -1;
    ch.queue.pop_front();
    return true;
  }

  // A paced run of bytes has all gone: the counters take it.
  void EndRun(Channel& ch, int64_t now) {
    emu_.Stats().pacedBytesOut += ch.out->Size();
    // The run took until its last byte was handed to the line; what
    // the write itself costs is the system's, not the pace's.
    emu_.Stats().pacedNsOut += static_cast<uint64_t>(now - ch.out->StartNs());
    ch.outFreeNs = ch.out->EndNs();
    ch.out.reset();
  }

  enum class Wrote { kMore, kWait, kGone };
  // Writes what pacing allows of the bytes at the front of the queue: kMore
  // when the next step may follow at once, kWait when the line is not ready,
  // kGone when the channel went.
  Wrote WriteFront(Channel& ch, int64_t now) {
    const OutStep& front = ch.queue.front();
    size_t allowed = front.bytes.size() - ch.sent;
    if (pace_.Paced()) {
      if (!ch.out) ch.out.emplace(pace_, ch.outFreeNs, front.bytes.size());
      allowed = ch.out->DueBy(now);
      if (allowed == 0) return Wrote::kWait;
    }
    const ssize_t n = ::write(ch.fd, front.bytes.data() + ch.sent, allowed);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR || &ch != tcpChannel_.get()) return Wrote::kWait;
      CloseChannel(ch, "write failed");
      return Wrote::kGone;
    }
    trace_.Out(ch.name, front.bytes.data() + ch.sent, static_cast<size_t>(n));
    emu_.Stats().bytesOut += static_cast<uint64_t>(n);
    ch.sent += static_cast<size_t>(n);
    if (ch.out) {
      ch.out->Passed(static_cast<size_t>(n));
      if (ch.out->Finished()) EndRun(ch, now);
    }
    if (ch.sent == front.bytes.size()) {
      ch.sent = 0;
      ch.queue.pop_front();
    }
    return Wrote::kMore;
  }

  // Writes what pacing and pauses allow; returns false when the channel went.
  bool FlushChannel(Channel& ch) {
    while (!ch.queue.empty()) {
      const int64_t now = NowNs();
      const OutStep::Kind kind = ch.queue.front().kind;
      if (kind == OutStep::Kind::kPause) {
        if (!PauseOver(ch, now)) return true;
        continue;
      }
      if (kind == OutStep::Kind::kClose) {
        CloseChannel(ch, "closed by fault");
        return false;
      }
      const Wrote wrote = WriteFront(ch, now);
      if (wrote != Wrote::kMore) return wrote == Wrote::kWait;
    }
    return true;
  }

  void FlushChannels() {
    if (tcpChannel_) FlushChannel(*tcpChannel_);
    if (ptyChannel_) FlushChannel(*ptyChannel_);
  }

  void ReadControl(ControlClient& c) {
    char buf[1024];
    const ssize_t n = ::recv(c.fd.Get(), buf, sizeof buf, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      c.fd.Reset();
      return;
    }
    c.in.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = c.in.find('\n')) != std::string::npos) {
      const std::string line = c.in.substr(0, nl);
      c.in.erase(0, nl + 1);
      trace_.Event("control", line);
      c.out += emu_.Control(line);
    }
    if (c.in.size() > kMaxControlLine) {
      c.out += "error: line too long\n";
      c.in.clear();
    }
  }

  void FlushControls() {
    for (ControlClient& c : controls_) {
      if (!c.fd.Valid() || c.out.empty()) continue;
      const ssize_t n = ::send(c.fd.Get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
      if (n > 0) {
        c.out.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        c.fd.Reset();
      }
    }
    std::erase_if(controls_, [](const ControlClient& c) { return !c.fd.Valid(); });
  }

  Emulator& emu_;
  Trace& trace_;
  ServerConfig cfg_;
  LinePace pace_;
  UniqueFd wakeRead_, wakeWrite_;
  UniqueFd tcpListen_, controlListen_;
  int tcpPort_ = -1, controlPort_ = -1;
  std::unique_ptr<Pty> pty_;
  std::unique_ptr<Channel> tcpChannel_;
  std::unique_ptr<Channel> ptyChannel_;
  std::vector<ControlClient> controls_;
  std::atomic<bool> stop_{false};
  std::mutex jobsMutex_;
  std::condition_variable jobsDone_;
  std::deque<Job*> jobs_;
  bool loopOver_ = false;
};

Server::Server(Emulator& emulator, Trace& trace, ServerConfig config)
    : impl_(std::make_unique<Impl>(emulator, trace, std::move(config))) {}
Server::~Server() = default;
bool Server::Open(std::string& error) {
  return impl_->Open(error);
}
int Server::TcpPort() const {
  return impl_->TcpPort();
}
int Server::ControlPort() const {
  return impl_->ControlPort();
}
std::string Server::PtyPath() const {
  return impl_->PtyPath();
}
void Server::Run(int stopFd) {
  impl_->Run(stopFd);
}
void Server::Stop() {
  impl_->Stop();
}
bool Server::RunOnLoop(const std::function<void()>& job) {
  return impl_->RunOnLoop(job);
}

}  // namespace tessan::emu::posix
