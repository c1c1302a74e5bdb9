// The serial port on POSIX systems: termios in raw 8N1 without flow control,
// and the read-timeout semantics of the Windows port realised with poll, so
// the link above behaves the same on both systems. "COM<n>" is the device
// named by $TESSAN_COM<n>, else /dev/ttyS<n-1>.
#include "platform/SerialPort.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/Text.h"
#include "platform/ByteTransport.h"
#include "platform/Clock.h"

namespace tessan::platform {
namespace {

std::string DevicePath(int portNumber) {
  const std::string variable = Format("TESSAN_COM%d", portNumber);
  const char* value = std::getenv(variable.c_str());
  if (value != nullptr && *value != '\0') return value;
  return Format("/dev/ttyS%d", portNumber - 1);
}

// Changes the terminal's attributes at once in one system call. The C
// library's tcsetattr makes three on Linux (it reads the attributes back
// before and after, to report a setting a pseudo-terminal ignored), and
// the input minimum changes twice for every answer read; the port was set
// up with the full call, and a change of VMIN alone needs no check. Where
// the library's termios begins with the kernel's own layout, the kernel is
// handed it directly; it keeps the line's speed, which these attributes
// carry unchanged.
#if defined(__linux__) && defined(TCSETS) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__))
static_assert(offsetof(termios, c_line) == 16 && offsetof(termios, c_cc) == 17 && NCCS >= 19,
              "the kernel's termios must be a prefix of the library's");
int SetAttributesNow(int fd, termios tio) {
#ifdef IBAUD0
  tio.c_iflag &= ~static_cast<tcflag_t>(IBAUD0);  // the library's own flag
#endif
  return ::ioctl(fd, TCSETS, &tio);
}
#else
int SetAttributesNow(int fd, const termios& tio) {
  return ::tcsetattr(fd, TCSANOW, &tio);
}
#endif

std::string ErrnoText(int error) {
  return Format("Errno: %d (%s)", error,
                std::error_code(error, std::generic_category()).message().c_str());
}

bool SpeedFor(int baud, speed_t& speed) {
  struct Rate {
    int baud;
    speed_t speed;
  };
  static constexpr Rate kRates[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
      {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Rate& r : kRates) {
    if (r.baud == baud) {
      speed = r.speed;
      return true;
    }
  }
  return false;
}

std::string Dump(const uint8_t* data, int size) {
  return HexDump(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(size)));
}

// A byte on the line: start bit, eight data bits, stop bit.
constexpr int64_t kBitsPerByte = 10;
// How late Linux lets a sleep of an ordinary thread end, by default.
constexpr int64_t kTimerSlackUs = 50;
// The most VMIN holds.
constexpr size_t kMaxVmin = 255;
// How long a wait for announced bytes goes blind: the line is asked how
// many have come at least this often, so that a frame that stops short is
// given up a byte timeout after its last byte, at most this much later.
constexpr int64_t kGatherSliceMs = 10;

int PollMs(int64_t ms) {
  if (ms < 0) return -1;
  return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

// One read under the Windows meaning of the read timeouts: a total limit
// (multiplier per byte plus constant), a limit between bytes once one has
// arrived, the "return what is there" form (interval MAXDWORD, rest 0) and
// the "return with the first byte" form (interval and multiplier MAXDWORD).
struct ReadWait {
  ReadWait(const CommTimeouts& t, int count)
      : immediate(t.readInterval == kMaxDword && t.readMultiplier == 0 && t.readConstant == 0),
        firstByteReturns(t.readInterval == kMaxDword && t.readMultiplier == kMaxDword &&
                         t.readConstant > 0 && t.readConstant < kMaxDword),
        hasTotal(firstByteReturns || t.readMultiplier != 0 || t.readConstant != 0),
        total(firstByteReturns ? static_cast<int64_t>(t.readConstant)
                               : static_cast<int64_t>(t.readMultiplier) * count +
                                     static_cast<int64_t>(t.readConstant)),
        hasInterval(t.readInterval != 0 && t.readInterval != kMaxDword),
        interval(t.readInterval) {}

  // When the read ends with what it has; the largest value for never.
  int64_t Limit(int got) const {
    int64_t limit = hasTotal ? start + total : std::numeric_limits<int64_t>::max();
    if (got > 0 && hasInterval) limit = std::min(limit, lastByte + interval);
    return std::min(limit, shortBy);
  }

  const bool immediate;
  const bool firstByteReturns;
  const bool hasTotal;
  const int64_t total;
  const bool hasInterval;
  const int64_t interval;
  int64_t start = 0;     // when the line is first asked
  int64_t lastByte = 0;  // when a byte last came
  bool hungUp = false;   // the last poll found the other side gone
  // A wait for announced bytes that ended short: the read ends with what it
  // has by this moment, a byte timeout after the last byte that came.
  int64_t shortBy = std::numeric_limits<int64_t>::max();
};

class PosixCOMprt final : public TCOMprt {
 public:
  PosixCOMprt(int portNumber, TraceSink* log, int baudRate, Clock& clock)
      : TCOMprt(portNumber, log),
        path_(DevicePath(portNumber)),
        baudRate_(baudRate),
        clock_(clock) {
    operation_ = "Create";
    fOpen();
  }
  ~PosixCOMprt() override { Close(); }

  bool Purge() override {
    // Only the input is discarded. write() returns once the bytes are queued,
    // not sent: flushing the output too would drop the ACK written a moment
    // ago, and the printer would keep its answer pending and send it again.
    Trace("tcflush(TCIFLUSH)");
    ahead_.clear();
    aheadPos_ = 0;
    expected_ = 0;
    shortBy_ = std::numeric_limits<int64_t>::max();
    CountIoSystemCall();
    if (::tcflush(fd_, TCIFLUSH) != 0) return Fail("tcflush(TCIFLUSH)", errno);
    lastError_.clear();
    return true;
  }

  bool WriteOnce(const uint8_t* buffer, int count, int timeoutMs) override {
    if (!OpenDevice()) return false;
    wanted_.writeMultiplier = 0;
    wanted_.writeConstant = timeoutMs > 0 ? static_cast<uint32_t>(timeoutMs) : 0;
    ApplyTimeoutsIfChanged();
    if (Tracing()) Trace(Format("write (%d) '%s'", count, Dump(buffer, count).c_str()));
    int written = 0;
    int error = 0;
    if (!WriteWithTimeout(buffer, count, written, error)) {
      return Fail(
          Format("write (%d) '%s'). Writed: %d", count, Dump(buffer, count).c_str(), written),
          error);
    }
    if (Tracing()) Trace(Format("Writed:   (%d)", written));
    if (written < count) {
      return Fail(Format("write send %d bytes but sended %d", count, written), ETIMEDOUT);
    }
    lastError_.clear();
    return true;
  }

  void Close() override {
    if (fd_ < 0) return;
    operation_ = "Close";
    Trace("close()");
    ::close(fd_);
    fd_ = -1;
    ahead_.clear();
    aheadPos_ = 0;
    expected_ = 0;
    shortBy_ = std::numeric_limits<int64_t>::max();
    ForgetAppliedTimeouts();
  }

  bool IsOpen() const override { return fd_ >= 0; }

  void Expect(size_t count, Arrival arrival) override {
    expected_ = count;
    arrival_ = arrival;
    shortBy_ = std::numeric_limits<int64_t>::max();
  }

 private:
  bool Fail(const std::string& step, int error) {
    return RecordFailure(step + " : " + ErrnoText(error));
  }

  bool OpenDevice() override {
    if (fd_ >= 0) return true;
    const std::string openStep = Format("open(%s, O_RDWR|O_NOCTTY|O_NONBLOCK)", path_.c_str());
    Trace(openStep);
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(openStep, errno);
    auto failClosing = [&](const std::string& step, int error) {
      ::close(fd);
      return Fail(step, error);
    };
    // Nobody else may use the port at the same time, as on Windows.
    Trace("flock(LOCK_EX|LOCK_NB)");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failClosing("flock(LOCK_EX|LOCK_NB)", errno);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return failClosing("tcgetattr()", errno);
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    speed_t speed = B0;
    if (!SpeedFor(baudRate_, speed))
      return failClosing(Format("cfsetspeed(%d)", baudRate_), EINVAL);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    const std::string setStep =
        Format("tcsetattr(BaudRate: %d, ByteSize: 8, Parity: none, StopBits: 1, no flow control)",
               baudRate_);
    Trace(setStep);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return failClosing(setStep, errno);
    fd_ = fd;
    tio_ = tio;
    vmin_ = 0;
    ApplyTimeoutsIfChanged();
    lastError_.clear();
    return true;
  }

  // Nothing to hand to the system: the timeouts drive the poll loops below.
  void ApplyTimeoutsIfChanged() {
    if (!TimeoutsChanged()) return;
    if (Tracing()) Trace("timeouts(" + TimeoutsText(wanted_) + ")");
    applied_ = wanted_;
  }

  bool ReadOnce(uint8_t* buffer, int count, int intervalMs, int timeoutMs,
                int& readCount) override {
    if (!OpenDevice()) return false;
    wanted_ = ReadTimeouts(wanted_, count, intervalMs, timeoutMs);
    ApplyTimeoutsIfChanged();
    const bool tracing = Tracing();
    if (tracing) Trace(Format("read(%d)", count));
    int got = 0;
    int error = 0;
    const bool ok = ReadWithTimeouts(buffer, count, got, error);
    if (!ok) {
      return Fail(Format("read(%d). Readed: (%d) '%s'", count, got, Dump(buffer, got).c_str()),
                  error);
    }
    if (tracing) Trace(Format("Readed: (%d) '%s'", got, Dump(buffer, got).c_str()));
    readCount += got;
    lastError_.clear();
    return true;
  }

  // Hands out bytes read ahead before; how many.
  int TakeAhead(uint8_t* buffer, int count) {
    const int n = std::min(count, static_cast<int>(ahead_.size() - aheadPos_));
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadPos_), n, buffer);
    aheadPos_ += static_cast<size_t>(n);
    if (aheadPos_ == ahead_.size()) {
      ahead_.clear();
      aheadPos_ = 0;
    }
    return n;
  }

  // One read of whatever has arrived: what the caller asked for goes to it,
  // the rest is kept for the next read, so that a frame arriving in one
  // piece costs one system call, not one per byte.
  ssize_t ReadAvailable(uint8_t* buffer, int want, bool& drained) {
    uint8_t chunk[512];
    CountIoSystemCall();
    const ssize_t r = ::read(fd_, chunk, sizeof chunk);
    drained = r < static_cast<ssize_t>(sizeof chunk);
    if (r <= 0) return r;
    const int take = std::min(want, static_cast<int>(r));
    std::copy_n(chunk, take, buffer);
    ahead_.insert(ahead_.end(), chunk + take, chunk + r);
    return take;
  }

  // Reads under the timeouts applied (see ReadWait); what was handed out no
  // longer remains to come of what the framing announced.
  bool ReadWithTimeouts(uint8_t* buffer, int count, int& got, int& error) {
    const bool ok = ReadInto(buffer, count, got, error);
    expected_ -= std::min(expected_, static_cast<size_t>(got));
    return ok;
  }

  // Bytes read ahead before are handed out first; the line is polled only
  // when none are left.
  bool ReadInto(uint8_t* buffer, int count, int& got, int& error) {
    ReadWait wait(applied_, count);
    got = TakeAhead(buffer, count);
    if (got == count || (wait.firstByteReturns && got > 0)) return true;
    wait.start = clock_.MonotonicMs();
    wait.lastByte = wait.start;
    // The bytes in hand were all that came of a frame that stopped short:
    // the byte after them is waited for only until a byte timeout after the
    // last of them, not a whole timeout from now.
    wait.shortBy = shortBy_;
    shortBy_ = std::numeric_limits<int64_t>::max();
    // Without bytes in hand the line is waited on first (a read would most
    // often hear that nothing has come yet), unless the read is the form
    // that returns what is there.
    bool readable = wait.immediate;
    if (!readable && expected_ > static_cast<size_t>(count - got)) {
      if (const auto done = Gather(got, wait, readable, error)) return *done;
    }
    for (;;) {
      if (readable) {
        if (const auto done = ReadArrived(buffer, count, got, wait, error)) return *done;
      }
      if (const auto done = WaitForLine(got, wait, readable, error)) return *done;
    }
  }

  // More bytes are announced than the read asks for, and none are in hand.
  // At the line rate each would wake us on its own; instead they are taken
  // in one read. The start of an answer comes when the printer is ready:
  // it is waited for as any byte, and the few bytes announced with it are
  // slept out. The rest of a frame under way is left to the line, which
  // wakes us once as many bytes are there as announced (VMIN: poll on a
  // terminal reports input only from that many on), so the read comes as
  // the last byte does. An announcement the line does not keep ends at the
  // read's own limit and is spent: what did come is read as it comes.
  std::optional<bool> Gather(int got, ReadWait& wait, bool& readable, int& error) {
    const size_t bytes = expected_;
    expected_ = 0;
    if (arrival_ == Arrival::kAfterPause) {
      if (const auto done = WaitForLine(got, wait, readable, error)) return done;
      if (readable) SleepOut(bytes - 1, wait.Limit(got));
      return std::nullopt;
    }
    const size_t now = std::min(bytes, kMaxVmin);
    if (const auto done = WaitForFollowing(now, wait, readable, error)) return done;
    // A frame longer than one wake-up is announced again for the rest.
    if (readable && bytes > now) expected_ = bytes;
    // Whatever came by then is read as it comes.
    readable = true;
    return std::nullopt;
  }

  // The wait for the rest of a frame under way, `bytes` of it. The line
  // wakes us once they are all there; meanwhile it is asked every slice how
  // many have come, so that each byte is given the read's timeout from the
  // byte before it (as a read of each byte would) and a frame that stops
  // short ends a byte timeout after its last byte. Ends readable when all
  // came or some came and then none for a timeout (the reads that follow
  // end by then), with the read's result when nothing came at all.
  std::optional<bool> WaitForFollowing(size_t bytes, ReadWait& wait, bool& readable, int& error) {
    if (!wait.hasTotal) return WaitForLine(0, wait, readable, error, bytes);
    int64_t last = wait.start;
    int seen = 0;
    for (;;) {
      const int64_t deadline = last + wait.total;
      const int64_t sliceEnd = std::min(deadline, clock_.MonotonicMs() + kGatherSliceMs);
      if (const auto done = WaitUntil(sliceEnd, wait, readable, error, bytes)) {
        if (!*done) return false;
      } else if (readable || wait.hungUp) {
        return std::nullopt;
      }
      int arrived = 0;
      CountIoSystemCall();
      if (::ioctl(fd_, FIONREAD, &arrived) != 0) {
        error = errno;
        return false;
      }
      const int64_t at = clock_.MonotonicMs();
      if (arrived > seen) {
        seen = arrived;
        last = at;  // came within the slice: counted from its end, never early
      }
      if (at < last + wait.total) continue;
      if (seen == 0) return true;  // nothing came: the read's own timeout
      shortBy_ = last + wait.total;
      return std::nullopt;
    }
  }

  // Sleeps while `bytes` cross the line, within the read's limit. The
  // system lets a sleep run late by up to its timer slack, so the sleep
  // asks for that much less: a byte not yet there is read as it comes.
  void SleepOut(size_t bytes, int64_t limit) {
    int64_t sleepUs =
        static_cast<int64_t>(bytes) * kBitsPerByte * 1'000'000 / baudRate_ - kTimerSlackUs;
    if (limit != std::numeric_limits<int64_t>::max()) {
      sleepUs = std::min(sleepUs, (limit - clock_.MonotonicMs()) * 1000);
    }
    if (sleepUs <= 0) return;
    CountIoSystemCall();
    clock_.SleepUs(sleepUs);
  }

  // The input a poll waits for (VMIN, with no inter-byte timer): set only
  // when it changes.
  bool SetMinimum(size_t bytes, int& error) {
    if (vmin_ == bytes) return true;
    termios tio = tio_;
    tio.c_cc[VMIN] = static_cast<cc_t>(bytes);
    if (Tracing()) Trace(Format("tcsetattr(VMIN: %zu)", bytes));
    CountIoSystemCall();
    if (SetAttributesNow(fd_, tio) != 0) {
      error = errno;
      return false;
    }
    vmin_ = bytes;
    return true;
  }

  // Reads what has arrived until the line has no more. Returns whether the
  // read succeeded once it is over (all bytes there, the first byte of the
  // form that returns with it, the form that returns what is there, an
  // error, a line hung up), nothing while it goes on.
  std::optional<bool> ReadArrived(uint8_t* buffer, int count, int& got, ReadWait& wait,
                                  int& error) {
    for (;;) {
      bool drained = false;
      const ssize_t r = ReadAvailable(buffer + got, count - got, drained);
      if (r > 0) {
        got += static_cast<int>(r);
        wait.lastByte = clock_.MonotonicMs();
        if (got == count || wait.firstByteReturns) return true;
        // A read that did not fill its chunk took all there was: asking
        // again at once would only hear that nothing has come since.
        if (!drained) continue;
        if (wait.immediate) return true;
        return std::nullopt;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error = errno;
        return false;
      }
      if (wait.hungUp) {
        error = EIO;  // the other side is gone; waiting would only spin
        return false;
      }
      if (wait.immediate) return true;
      return std::nullopt;
    }
  }

  // Waits on the line up to the limit in force, for `minimum` bytes (0: any
  // input). Returns true when the limit has passed (the read ends with what
  // it has), false on an error, nothing when the line is to be looked at
  // again (readable tells whether to read).
  std::optional<bool> WaitForLine(int got, ReadWait& wait, bool& readable, int& error,
                                  size_t minimum = 0) {
    return WaitUntil(wait.Limit(got), wait, readable, error, minimum);
  }

  // The same up to the given limit.
  std::optional<bool> WaitUntil(int64_t limit, ReadWait& wait, bool& readable, int& error,
                                size_t minimum) {
    if (!SetMinimum(minimum, error)) return false;
    int64_t waitMs = -1;
    if (limit != std::numeric_limits<int64_t>::max()) {
      waitMs = limit - clock_.MonotonicMs();
      if (waitMs <= 0) return true;
    }
    pollfd p{fd_, POLLIN, 0};
    CountIoSystemCall();
    const int pr = ::poll(&p, 1, PollMs(waitMs));
    if (pr < 0) {
      if (errno == EINTR) return std::nullopt;
      error = errno;
      return false;
    }
    readable = pr > 0;
    wait.hungUp = pr > 0 && (p.revents & POLLIN) == 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
    return std::nullopt;
  }

  // A short count after the write timeout is not an error here; the caller
  // reports it.
  bool WriteWithTimeout(const uint8_t* buffer, int count, int& written, int& error) {
    const CommTimeouts& t = applied_;
    const bool hasTotal = t.writeMultiplier != 0 || t.writeConstant != 0;
    const int64_t deadline = clock_.MonotonicMs() +
                             static_cast<int64_t>(t.writeMultiplier) * count +
                             static_cast<int64_t>(t.writeConstant);
    while (written < count) {
      CountIoSystemCall();
      const ssize_t w = ::write(fd_, buffer + written, static_cast<size_t>(count - written));
      if (w > 0) {
        written += static_cast<int>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        error = errno;
        return false;
      }
      int64_t waitMs = -1;
      if (hasTotal) {
        waitMs = deadline - clock_.MonotonicMs();
        if (waitMs <= 0) return true;
      }
      pollfd p{fd_, POLLOUT, 0};
      CountIoSystemCall();
      if (::poll(&p, 1, PollMs(waitMs)) < 0 && errno != EINTR) {
        error = errno;
        return false;
      }
    }
    return true;
  }

  std::string path_;
  int baudRate_;
  Clock& clock_;
  int fd_ = -1;
  std::vector<uint8_t> ahead_;  // read from the line, not yet asked for
  size_t aheadPos_ = 0;
  size_t expected_ = 0;  // bytes announced to come back to back, not yet handed out
  Arrival arrival_ = Arrival::kFollowing;
  // A frame under way stopped short: the reads after the bytes in hand end
  // by then.
  int64_t shortBy_ = std::numeric_limits<int64_t>::max();
  termios tio_{};    // the line's settings as opened
  size_t vmin_ = 0;  // the VMIN in force
};

}  // namespace

std::unique_ptr<TCOMprt> TCOMprt::Create(int portNumber, TraceSink* log, int baudRate,
                                         Clock& clock) {
  return std::make_unique<PosixCOMprt>(portNumber, log, baudRate, clock);
}

}  // namespace tessan::platform
