// TCOMprt: one serial device for synchronous, time-bounded byte input and
// output. Every public operation opens the port by itself when it is closed,
// so closing is the whole of "reconnect". Every failure leaves a complete,
// human-readable text in LastError() and in the log; the object never raises.
//
// The Windows implementation makes the Win32 communications calls; the POSIX
// one realises the same line settings with termios and the same read
// timeouts with poll. Create() picks the one of the build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteTransport.h"
#include "platform/Clock.h"
#include "platform/Trace.h"

namespace tessan::platform {

inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// The five timeout values of the Windows COMMTIMEOUTS record, in ms.
struct CommTimeouts {
  uint32_t readInterval = 0;
  uint32_t readMultiplier = 0;
  uint32_t readConstant = 0;
  uint32_t writeMultiplier = 0;
  uint32_t writeConstant = 0;
  bool operator==(const CommTimeouts&) const = default;
};

class TCOMprt {
 public:
  // Builds the port "COM<n>" with 8 data bits, no parity, one stop bit and
  // no handshake lines at the given rate, and tries to open it at once. An
  // open failure does not fail the creation: LastError() tells.
  // Time limits are measured on `clock`.
  static std::unique_ptr<TCOMprt> Create(int portNumber, TraceSink* log, int baudRate,
                                         Clock& clock);

  virtual ~TCOMprt() = default;
  TCOMprt(const TCOMprt&) = delete;
  TCOMprt& operator=(const TCOMprt&) = delete;

  // Opens the device when closed; succeeds at once when open.
  virtual bool fOpen();
  // Discards what the OS buffers hold.
  virtual bool Clear();
  // One synchronous read of up to `count` bytes. timeoutMs > 0: at most that
  // long in total, with `intervalMs` (or, when negative, timeoutMs * 4 /
  // (count + 3)) between bytes; 0: what has arrived, no waiting; < 0: returns
  // as soon as anything arrives, waiting at most -timeoutMs. Adds the bytes
  // read to readCount; success also when none arrived.
  virtual bool Recv(uint8_t* buffer, int count, int intervalMs, int timeoutMs, int& readCount);
  // One byte within timeoutMs (>= 0); a silent line fails with "Timeout".
  virtual bool RecvByte(uint8_t& byte, int timeoutMs);
  // One synchronous write of the whole buffer within timeoutMs (0 or less:
  // no write timeout).
  virtual bool Send(const uint8_t* buffer, int count, int timeoutMs);
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // The next `count` bytes come back to back (see ByteTransport::Expect): a
  // port that reads ahead may sleep out their wire time and take them in
  // one read instead of waking for each.
  virtual void Expect(size_t count, Arrival arrival) {
    (void)count;
    (void)arrival;
  }

  // Full text of the last failure; empty after a success.
  const std::string& LastError() const { return lastError_; }
  const std::string& PortName() const { return portName_; }

  // The read timeouts for a request of `count` bytes (the write part of
  // `current` is kept).
  static CommTimeouts ReadTimeouts(const CommTimeouts& current, int count, int intervalMs,
                                   int timeoutMs);
  // "RI: %d, RM: %d, RC: %d, WM: %d, WC: %d".
  static std::string TimeoutsText(const CommTimeouts& timeouts);
  // "0x" and the flag word in 8 hexadecimal digits, then "|NAME" for each
  // line error flag that is set (CE_RXOVER ... CE_MODE).
  static std::string CommErrorText(uint32_t flags);

 protected:
  TCOMprt(int portNumber, TraceSink* log);

  // The system's side of the operations, called with the operation named:
  // opening when closed, the purge, and (with at least one byte to move) one
  // read with the timeouts above and one write.
  virtual bool OpenDevice();
  virtual bool Purge();
  virtual bool ReadOnce(uint8_t* buffer, int count, int intervalMs, int timeoutMs, int& readCount);
  virtual bool WriteOnce(const uint8_t* buffer, int count, int timeoutMs);

  // Level-6 trace "TCOMprt.<operation>(<port>): <step>" while the log asks
  // for operating-system calls.
  bool Tracing() const;
  void Trace(const std::string& step) const;
  // Stores the failure "TCOMprt.<operation>(<port>)-> <detail>", logs it at
  // the warning level, clears the operation name and returns false.
  bool RecordFailure(const std::string& detail);
  // The timeouts the next operation needs differ from the applied ones.
  bool TimeoutsChanged() const { return !(wanted_ == applied_); }
  // Forces the next operation to apply its timeouts again (a reopened
  // device starts with the system's defaults, not with ours).
  void ForgetAppliedTimeouts() { applied_.readInterval = wanted_.readInterval + 1; }

  TraceSink* log_;
  std::string portName_;
  std::string operation_;
  std::string lastError_;
  CommTimeouts wanted_;
  CommTimeouts applied_;
};

}  // namespace tessan::platform
