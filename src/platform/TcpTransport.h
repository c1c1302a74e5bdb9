// The printer's TCP connection as a byte transport: one algorithm on every
// system over the socket seam (Socket.h). Open() connects (Nagle's
// algorithm off, within the connect time limit); reads take whatever has
// arrived in one system call and hand it out byte by byte. Failures leave
// the connection to the caller, which may close it; a peer that closed it
// closes it here, and a closed transport answers "Not connected" until it
// is opened again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteTransport.h"
#include "platform/Clock.h"
#include "platform/Socket.h"

namespace tessan::platform {

class TcpTransport final : public ByteTransport {
 public:
  // A client of host:port; nothing is connected yet. Time limits are
  // measured on `clock`; a send that makes no progress for the connect time
  // fails too.
  TcpTransport(std::string host, uint16_t port, int connectTimeoutMs, Clock& clock);
  // A connection accepted by a listener (the printer's side in tests).
  TcpTransport(sockets::Handle accepted, int writeTimeoutMs, Clock& clock);
  ~TcpTransport() override;

  IoStatus Open() override;
  void Close() override;
  bool IsOpen() const override { return handle_ != sockets::kInvalid; }
  IoStatus Purge() override;
  IoStatus WriteAll(const uint8_t* data, size_t size) override;
  IoStatus ReadByte(uint8_t& byte, int timeoutMs) override;

  // System calls made so far (benchmarks count them).
  uint64_t SystemCalls() const { return calls_; }

 private:
  IoStatus Connect();
  IoStatus ClosedByPeer();
  // One wait of at most leftMs for what arrives, taken into the buffer.
  IoStatus Receive(int64_t leftMs, size_t& got, IoError& error);
  void CountCall();

  std::string host_;
  uint16_t port_ = 0;
  int timeoutMs_;
  Clock& clock_;
  sockets::Handle handle_ = sockets::kInvalid;
  int64_t blockingMs_ = 0;  // the longest wait of one blocking receive; 0: none
  std::array<uint8_t, 4096> buffer_{};
  size_t head_ = 0;  // next byte to hand out
  size_t tail_ = 0;  // end of what was received
  uint64_t calls_ = 0;
};

// A listening socket on 127.0.0.1 at a port the system chooses, for tests and
// tools that play the printer's side.
class TcpListener {
 public:
  explicit TcpListener(Clock& clock);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // False when no socket could be bound (Error() tells).
  bool Listening() const { return handle_ != sockets::kInvalid; }
  const IoError& Error() const { return error_; }
  uint16_t Port() const { return port_; }
  // The next incoming connection, or null when none comes within timeoutMs.
  std::unique_ptr<TcpTransport> Accept(int timeoutMs);
  void Close();

 private:
  Clock& clock_;
  sockets::Handle handle_ = sockets::kInvalid;
  uint16_t port_ = 0;
  IoError error_;
};

}  // namespace tessan::platform
