// The part of TCOMprt that is the same on every system: naming, the timeout
// table, error and trace texts.
#include "platform/SerialPort.h"

#include "base/Text.h"

namespace tessan::platform {

TCOMprt::TCOMprt(int portNumber, TraceSink* log)
    : log_(log), portName_(Format("COM%d", portNumber)) {
  // Sets applied_.readInterval one above wanted_, so TimeoutsChanged() stays true until an
  // operation applies its timeouts.
  ForgetAppliedTimeouts();  // the first operation always applies its timeouts
}

CommTimeouts TCOMprt::ReadTimeouts(const CommTimeouts& current, int count, int intervalMs,
                                   int timeoutMs) {
  CommTimeouts t = current;
  // MAXDWORD in both interval and multiplier, plus a constant, makes a read return once any byte
  // is there. For example, -200 gives readConstant 200; the value is negated in 64 bits so INT_MIN
  // cannot overflow.
  if (timeoutMs < 0) {
    // Returns with whatever arrives first, waiting at most -timeoutMs.
    t.readInterval = kMaxDword;
    t.readMultiplier = kMaxDword;
    t.readConstant = static_cast<uint32_t>(-static_cast<int64_t>(timeoutMs));
  } else if (timeoutMs > 0) {
    // Worked example of the derived gap: timeoutMs 1000 and count 5 give 4000 / 8 = 500 ms between
    // bytes, while count 1 gives the whole 1000.
    t.readInterval =
        intervalMs >= 0
            ? static_cast<uint32_t>(intervalMs)
            : static_cast<uint32_t>((static_cast<int64_t>(timeoutMs) * 4) / (count + 3));
    t.readMultiplier = 0;
    t.readConstant = static_cast<uint32_t>(timeoutMs);
  } else {
    // Takes what has arrived and returns at once.
    t.readInterval = kMaxDword;
    t.readMultiplier = 0;
    t.readConstant = 0;
  }
  return t;
}

std::string TCOMprt::TimeoutsText(const CommTimeouts& t) {
  // Unsigned: MAXDWORD shows as 4294967295, not as -1.
  return Format("RI: %u, RM: %u, RC: %u, WM: %u, WC: %u", t.readInterval, t.readMultiplier,
                t.readConstant, t.writeMultiplier, t.writeConstant);
}

std::string TCOMprt::CommErrorText(uint32_t flags) {
  struct Flag {
    uint32_t mask;
    const char* name;
  };
  static constexpr Flag kFlags[] = {
      {0x0001, "CE_RXOVER"}, {0x0002, "CE_OVERRUN"}, {0x0004, "CE_RXPARITY"}, {0x0008, "CE_FRAME"},
      {0x0010, "CE_BREAK"},  {0x0100, "CE_TXFULL"},  {0x0200, "CE_PTO"},      {0x0400, "CE_IOE"},
      {0x0800, "CE_DNS"},    {0x1000, "CE_OOP"},     {0x8000, "CE_MODE"},
  };
  // Flags 0x0009 give "0x00000009|CE_RXOVER|CE_FRAME". Names follow in table order, and set bits
  // outside the table show only in the hex.
  std::string text = "0x" + HexU(flags, 8);
  for (const Flag& f : kFlags) {
    if ((flags & f.mask) != 0) {
      text += '|';
      text += f.name;
    }
  }
  return text;
}

bool TCOMprt::Tracing() const {
  return log_ != nullptr && log_->Level() >= kTraceSystemCalls;
}

void TCOMprt::Trace(const std::string& step) const {
  if (!Tracing()) return;
  log_->Write(kTraceSystemCalls,
              Format("TCOMprt.%s(%s): %s", operation_.c_str(), portName_.c_str(), step.c_str()));
}

bool TCOMprt::RecordFailure(const std::string& detail) {
  lastError_ = Format("TCOMprt.%s(%s)-> %s", operation_.c_str(), portName_.c_str(), detail.c_str());
  // The text is kept even when there is no log, so LastError() still reports it.
  if (log_ != nullptr) log_->Write(kTraceWarning, lastError_);
  operation_.clear();
  return false;
}

bool TCOMprt::fOpen() {
  // The name is set before the system step so that Trace() and RecordFailure() can include it.
  operation_ = "fOpen";
  return OpenDevice();
}

bool TCOMprt::Clear() {
  operation_ = "Clear";
  // Purge runs only once the device is open.
  return OpenDevice() && Purge();
}

bool TCOMprt::Recv(uint8_t* buffer, int count, int intervalMs, int timeoutMs, int& readCount) {
  operation_ = "Recv";
  // With nothing to read, the call succeeds without touching the device and leaves readCount
  // unchanged.
  if (count <= 0) {
    lastError_.clear();
    return true;
  }
  return ReadOnce(buffer, count, intervalMs, timeoutMs, readCount);
}

bool TCOMprt::RecvByte(uint8_t& byte, int timeoutMs) {
  operation_ = "RecvByte";
  int got = 0;
  // Interval -1 lets ReadTimeouts derive the gap; for one byte that is timeoutMs * 4 / 4, the
  // whole timeout.
  if (!ReadOnce(&byte, 1, -1, timeoutMs, got)) return false;
  if (got == 0) {
    // A silent line is no system failure: nothing is logged.
    lastError_ = "Timeout";
    return false;
  }
  return true;
}

bool TCOMprt::Send(const uint8_t* buffer, int count, int timeoutMs) {
  operation_ = "Send";
  // An empty write succeeds at once with the error text cleared.
  if (count <= 0) {
    lastError_.clear();
    return true;
  }
  return WriteOnce(buffer, count, timeoutMs);
}

// These base steps fail every operation without setting a failure text; Create() yields a subclass
// that makes the system calls.
bool TCOMprt::OpenDevice() {
  return false;
}
bool TCOMprt::Purge() {
  return false;
}
bool TCOMprt::ReadOnce(uint8_t*, int, int, int, int&) {
  return false;
}
bool TCOMprt::WriteOnce(const uint8_t*, int, int) {
  return false;
}

}  // namespace tessan::platform
