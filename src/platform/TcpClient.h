// A TCP byte stream for the printer link: connect with a time limit, Nagle's
// algorithm off, discard unread input, write everything, read one byte with
// a time limit. Failures raise TcpError with a readable message; the link
// turns them into its own texts.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace tessan::platform {

class TcpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TcpClient {
 public:
  // A client for host:port; nothing is connected yet.
  static std::unique_ptr<TcpClient> Create(const std::string& host, uint16_t port,
                                           int connectTimeoutMs, bool noDelay = true);

  virtual ~TcpClient() = default;
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  virtual bool Connected() const = 0;
  // Resolves the host and connects within the connect timeout.
  virtual void Connect() = 0;
  // Discards whatever has arrived and was not read; a peer that has closed
  // the connection is reported here.
  virtual void ClearInput() = 0;
  // Writes every byte; a stall longer than the connect timeout fails.
  virtual void WriteAll(const uint8_t* data, size_t size) = 0;
  // One byte within timeoutMs; a timeout, a closed connection or an error raise.
  virtual uint8_t ReadByte(int timeoutMs) = 0;
  virtual void Close() = 0;

 protected:
  TcpClient() = default;
};

// A listening socket on 127.0.0.1 at a port the system chooses; for tests
// and tools that play the printer's side.
class TcpListener {
 public:
  TcpListener();  // raises TcpError when no socket can be bound
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  uint16_t Port() const;
  // The next incoming connection, or nullptr when none comes within timeoutMs.
  std::unique_ptr<TcpClient> Accept(int timeoutMs);
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::platform
