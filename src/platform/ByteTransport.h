// A byte stream to the printer: the serial port or a TCP connection.
//
// Every call says what became of it: done, nothing within the time, the
// other side gone, or a failure. A failure keeps the system's error number
// and a readable text for the log. Nothing here raises; the link above
// decides what a failure means for the command under way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessan::platform {

// How the bytes read next will come: the rest of a frame under way follows
// at once; an answer still being made comes whenever the other side is ready.
enum class Arrival : uint8_t { kFollowing, kAfterPause };

enum class IoStatus : uint8_t {
  kOk,
  kTimeout,  // nothing arrived (or nothing could be written) within the time
  kClosed,   // the other side closed the connection, or it was never open
  kFailed,   // the system refused; LastError() tells
};

struct IoError {
  int code = 0;      // the system's error number (errno, GetLastError, WSAGetLastError)
  std::string text;  // readable, as the log shows it
};

class ByteTransport {
 public:
  virtual ~ByteTransport() = default;
  ByteTransport(const ByteTransport&) = delete;
  ByteTransport& operator=(const ByteTransport&) = delete;

  // Opens (connects) when not open; succeeds at once when open. Whether the
  // other calls open a closed transport themselves is the transport's own
  // way: the serial port reopens itself, a TCP connection is made by Open.
  virtual IoStatus Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Discards whatever arrived and was not read (over TCP: what was read
  // ahead into the transport; a serial line flushes its buffers too).
  virtual IoStatus Purge() = 0;
  // Writes every byte.
  virtual IoStatus WriteAll(const uint8_t* data, size_t size) = 0;
  // One byte within timeoutMs, measured on the transport's clock.
  virtual IoStatus ReadByte(uint8_t& byte, int timeoutMs) = 0;
  // A hint from the framing: the next `count` bytes come back to back, the
  // first of them as `arrival` says. A transport that pays a system call
  // for every wait (a serial line, where bytes trickle in at the line rate)
  // may wait out their wire time and take them in one read; to the others
  // it is nothing. A wrong hint costs time, never bytes.
  virtual void Expect(size_t count, Arrival arrival) {
    (void)count;
    (void)arrival;
  }

  // What the last call that did not succeed met; empty after a success.
  const IoError& LastError() const { return error_; }

 protected:
  ByteTransport() = default;
  IoStatus Succeed() {
    error_ = {};
    return IoStatus::kOk;
  }
  IoStatus Fail(IoStatus status, int code, std::string text) {
    error_ = {code, std::move(text)};
    return status;
  }

  IoError error_;
};

// System calls the transports have made for reading, writing, waiting and
// purging, in the whole process: benchmarks divide them by the commands.
uint64_t IoSystemCalls();
void CountIoSystemCall();

}  // namespace tessan::platform
