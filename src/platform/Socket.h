// The system's sockets, as thin as the TCP transport needs them: stream
// sockets that connect and accept without blocking, one system call per
// function (name resolution and Prepare aside). A
// failure leaves the system's text and error number in `error`; the caller
// names the operation. The
// transport's algorithm (TcpTransport.cpp) is the same on every system; only
// this seam differs (posix/Socket.cpp on BSD sockets, win32/Socket.cpp on
// Winsock).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteTransport.h"

namespace tessan::platform::sockets {

using Handle = std::intptr_t;
inline constexpr Handle kInvalid = -1;

// One address of a host, as the system wrote it.
struct Address {
  std::array<uint8_t, 128> bytes{};
  uint32_t length = 0;
  int family = 0;
};

// The addresses of host:port in the resolver's order.
IoStatus Resolve(const std::string& host, uint16_t port, std::vector<Address>& out, IoError& error);
// A non-blocking stream socket of the address's family.
IoStatus Open(const Address& address, Handle& handle, IoError& error);
// Starts connecting: kOk when connected at once, kTimeout while it goes on.
IoStatus StartConnect(Handle handle, const Address& address, IoError& error);
// How the connection started before ended, once the socket is writable.
IoStatus FinishConnect(Handle handle, IoError& error);
// Readies a connection once it stands (made or accepted): Nagle's algorithm
// off, so that the printer's small frames go out at once, and, where the
// system can bound a blocking receive and keep the connection usable after
// it ran out, receives that wait by themselves. Returns how long one such
// receive waits at most (ReceiveBlocking), in ms; 0 when there are none and
// every wait is a Wait.
int64_t Prepare(Handle handle);
// Waits up to waitMs (0: only looks) until the socket can be read, or
// written: kOk when it can, kTimeout when not yet.
IoStatus Wait(Handle handle, bool forWrite, int64_t waitMs, IoError& error);
// What has arrived, up to size bytes: kOk with got > 0, kTimeout when
// nothing is there, kClosed when the peer has closed.
IoStatus Receive(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error);
// As Receive, but first waits up to the time Prepare returned for something
// to arrive: a wait and a read in one system call.
IoStatus ReceiveBlocking(Handle handle, uint8_t* data, size_t size, size_t& got, IoError& error);
// As much as the system takes now: kOk with sent > 0, kTimeout when it takes
// nothing.
IoStatus Send(Handle handle, const uint8_t* data, size_t size, size_t& sent, IoError& error);
void Close(Handle handle);

// A listening socket on 127.0.0.1 at a port the system chooses (tests and
// tools that play the printer's side), and one connection accepted from it.
IoStatus Listen(Handle& handle, uint16_t& port, IoError& error);
IoStatus Accept(Handle listener, Handle& accepted, IoError& error);

}  // namespace tessan::platform::sockets
