#include "posix/Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <vector>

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
constexpr size_t kMaxControlLine = 4096;

// A printer port: a connected TCP client or the pseudo-terminal's master.
struct Channel {
  std::string name;  // "tcp" or "pty"
  int fd = -1;
  UniqueFd owned;  // TCP only; the pseudo-terminal belongs to Pty
  std::unique_ptr<LinkSession> session;
  std::deque<OutStep> queue;
  size_t sent = 0;           // bytes of the front step already written
  int64_t holdUntilNs = -1;  // end of the pause at the front, -1 = not started
  int64_t nextByteNs = 0;    // pacing: earliest time of the next byte
  // Pacing of what arrives: each byte is heard one byte time after the one
  // before it, as on a serial line, however fast the other side wrote it.
  std::deque<std::pair<int64_t, uint8_t>> inbound;  // (heard at, byte)
  int64_t nextInNs = 0;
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
      : emu_(emu), trace_(trace), cfg_(std::move(cfg)) {
    byteNs_ = cfg_.baud > 0 ? 10 * 1000000000LL / cfg_.baud : 0;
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
    while (!emu_.QuitRequested() && !stop_) {
      std::vector<pollfd> fds;
      auto add = [&fds](int fd, short events) {
        fds.push_back(pollfd{fd, events, 0});
        return fds.size() - 1;
      };
      const int64_t now = NowNs();
      int64_t wakeAt = now + kIdleWakeNs;
      const size_t wakeIdx = add(wakeRead_.Get(), POLLIN);
      const size_t stopIdx = stopFd >= 0 ? add(stopFd, POLLIN) : SIZE_MAX;
      const size_t tcpListenIdx = tcpListen_.Valid() ? add(tcpListen_.Get(), POLLIN) : SIZE_MAX;
      const size_t ctlListenIdx =
          controlListen_.Valid() ? add(controlListen_.Get(), POLLIN) : SIZE_MAX;
      std::vector<std::pair<Channel*, size_t>> channels;
      for (Channel* ch : {tcpChannel_.get(), ptyChannel_.get()}) {
        if (ch == nullptr) continue;
        short events = POLLIN;
        const int64_t due = NextDue(*ch, now);
        if (due >= 0 && due <= now) events |= POLLOUT;
        if (due > now) wakeAt = std::min(wakeAt, due);
        if (!ch->inbound.empty()) wakeAt = std::min(wakeAt, ch->inbound.front().first);
        channels.emplace_back(ch, add(ch->fd, events));
      }
      std::vector<size_t> controlIdx;
      for (ControlClient& c : controls_) {
        controlIdx.push_back(
            add(c.fd.Get(), static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT))));
      }

      const int64_t waitNs = std::max<int64_t>(0, wakeAt - now);
      const timespec timeout{static_cast<time_t>(waitNs / 1000000000),
                             static_cast<long>(waitNs % 1000000000)};
      if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR) break;

      if (fds[wakeIdx].revents != 0) Drain(wakeRead_.Get());
      if (stopIdx != SIZE_MAX && fds[stopIdx].revents != 0) {
        trace_.Event("emu", "stop signal");
        break;
      }
      if (tcpListenIdx != SIZE_MAX && (fds[tcpListenIdx].revents & POLLIN)) AcceptPrinterClient();
      if (ctlListenIdx != SIZE_MAX && (fds[ctlListenIdx].revents & POLLIN)) AcceptControlClient();
      for (auto [ch, idx] : channels) {
        // The TCP channel may have been replaced by a new client above.
        if (ch != tcpChannel_.get() && ch != ptyChannel_.get()) continue;
        if (fds[idx].revents & (POLLIN | POLLHUP | POLLERR)) ReadChannel(*ch);
      }
      for (Channel* ch : {tcpChannel_.get(), ptyChannel_.get()}) {
        if (ch != nullptr) HearPaced(*ch);
      }
      for (size_t i = 0; i < controlIdx.size() && i < controls_.size(); ++i) {
        if (fds[controlIdx[i]].revents & (POLLIN | POLLHUP | POLLERR)) ReadControl(controls_[i]);
      }
      FlushChannels();
      FlushControls();
    }
    FlushControls();
  }

  void Stop() {
    stop_ = true;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.Get(), &b, 1);
  }

  int TcpPort() const { return tcpListen_.Valid() ? tcpPort_ : -1; }
  int ControlPort() const { return controlListen_.Valid() ? controlPort_ : -1; }
  std::string PtyPath() const { return pty_ ? pty_->SlavePath() : std::string(); }

 private:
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
    if (front.kind == OutStep::Kind::kClose) return now;
    return std::max(now, ch.nextByteNs);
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
    if (byteNs_ <= 0) {
      Hear(ch, buf, static_cast<size_t>(n));
      return;
    }
    int64_t at = std::max(NowNs(), ch.nextInNs);
    for (ssize_t i = 0; i < n; ++i) {
      at += byteNs_;
      ch.inbound.emplace_back(at, buf[i]);
    }
    ch.nextInNs = at;
  }

  void Hear(Channel& ch, const uint8_t* data, size_t size) {
    const Output out = ch.session->Receive(data, size, NowNs() / kNsPerMs);
    for (const OutStep& step : out.Steps())
      ch.queue.push_back(step);
  }

  // Hands the session the paced bytes whose time has come.
  void HearPaced(Channel& ch) {
    if (ch.inbound.empty()) return;
    const int64_t now = NowNs();
    Bytes due;
    while (!ch.inbound.empty() && ch.inbound.front().first <= now) {
      due.push_back(ch.inbound.front().second);
      ch.inbound.pop_front();
    }
    if (!due.empty()) Hear(ch, due.data(), due.size());
  }

  // Writes what pacing and pauses allow; returns false when the channel went.
  bool FlushChannel(Channel& ch) {
    while (!ch.queue.empty()) {
      const int64_t now = NowNs();
      OutStep& front = ch.queue.front();
      if (front.kind == OutStep::Kind::kPause) {
        if (ch.holdUntilNs < 0) ch.holdUntilNs = now + front.pauseMs * kNsPerMs;
        if (now < ch.holdUntilNs) return true;
        ch.holdUntilNs = -1;
        ch.queue.pop_front();
        continue;
      }
      if (front.kind == OutStep::Kind::kClose) {
        CloseChannel(ch, "closed by fault");
        return false;
      }
      size_t allowed = front.bytes.size() - ch.sent;
      if (byteNs_ > 0) {
        // No banked credit after an idle line: the next byte goes now at the
        // earliest, later ones one byte time apart.
        if (ch.nextByteNs < now - byteNs_) ch.nextByteNs = now;
        if (now < ch.nextByteNs) return true;
        allowed =
            std::min<size_t>(allowed, static_cast<size_t>(1 + (now - ch.nextByteNs) / byteNs_));
      }
      const ssize_t n = ::write(ch.fd, front.bytes.data() + ch.sent, allowed);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return true;
        if (&ch == tcpChannel_.get()) {
          CloseChannel(ch, "write failed");
          return false;
        }
        return true;
      }
      trace_.Out(ch.name, front.bytes.data() + ch.sent, static_cast<size_t>(n));
      emu_.Stats().bytesOut += static_cast<uint64_t>(n);
      ch.sent += static_cast<size_t>(n);
      ch.nextByteNs += n * byteNs_;
      if (ch.sent == front.bytes.size()) {
        ch.sent = 0;
        ch.queue.pop_front();
      }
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
  int64_t byteNs_ = 0;
  UniqueFd wakeRead_, wakeWrite_;
  UniqueFd tcpListen_, controlListen_;
  int tcpPort_ = -1, controlPort_ = -1;
  std::unique_ptr<Pty> pty_;
  std::unique_ptr<Channel> tcpChannel_;
  std::unique_ptr<Channel> ptyChannel_;
  std::vector<ControlClient> controls_;
  std::atomic<bool> stop_{false};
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

}  // namespace tessan::emu::posix
