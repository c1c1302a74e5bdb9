// TCOMprt: the timeout table and error texts everywhere; the real port on a
// pseudo-terminal (POSIX) and on Windows (under wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "LinkTestSupport.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"

namespace tessan::test {
namespace {

using platform::CommTimeouts;
using platform::kMaxDword;
using platform::TCOMprt;

TEST(SerialPortTables, ReadTimeouts) {
  struct Row {
    int count;
    int interval;
    int timeout;
    CommTimeouts expected;
  } rows[] = {
      // One byte with timeout T: T in total and T between bytes.
      {1, -1, 330, {330, 0, 330, 7, 9}},
      {5, -1, 400, {200, 0, 400, 7, 9}},  // 400 * 4 / (5 + 3)
      {5, 30, 400, {30, 0, 400, 7, 9}},
      {1, -1, 0, {kMaxDword, 0, 0, 7, 9}},
      {1, -1, -250, {kMaxDword, kMaxDword, 250, 7, 9}},
  };
  const CommTimeouts current{1, 2, 3, 7, 9};  // the write part is kept
  for (const Row& row : rows) {
    EXPECT_EQ(TCOMprt::ReadTimeouts(current, row.count, row.interval, row.timeout), row.expected)
        << TCOMprt::TimeoutsText(row.expected);
  }
  EXPECT_EQ(TCOMprt::TimeoutsText({kMaxDword, 0, 330, 0, 3250}),
            "RI: 4294967295, RM: 0, RC: 330, WM: 0, WC: 3250");
}

TEST(SerialPortTables, CommErrorFlags) {
  EXPECT_EQ(TCOMprt::CommErrorText(0), "0x00000000");
  EXPECT_EQ(TCOMprt::CommErrorText(0x0008), "0x00000008|CE_FRAME");
  EXPECT_EQ(TCOMprt::CommErrorText(0x8013), "0x00008013|CE_RXOVER|CE_OVERRUN|CE_BREAK|CE_MODE");
  EXPECT_EQ(TCOMprt::CommErrorText(0x1F00), "0x00001F00|CE_TXFULL|CE_PTO|CE_IOE|CE_DNS|CE_OOP");
  EXPECT_EQ(TCOMprt::CommErrorText(0x00020020), "0x00020020");  // no names for other bits
}

int CountContaining(const TLog& log, const std::string& part) {
  int n = 0;
  for (const LogRecord& r : log.Records())
    n += r.text.find(part) != std::string::npos ? 1 : 0;
  return n;
}

#ifndef _WIN32

// A port on one end of a pseudo-terminal, the test on the other.
class PtyPort : public ::testing::Test {
 protected:
  static constexpr int kPort = 98;

  void SetUp() override {
    if (!pty_.Ok()) GTEST_SKIP() << pty_.Error();
    ASSERT_TRUE(pty_.BindAsComPort(kPort));
  }
  void TearDown() override { platform::PseudoTerminal::UnbindComPort(kPort); }

  std::unique_ptr<TCOMprt> Open(int baud = 115200) {
    auto port = TCOMprt::Create(kPort, log_.get(), baud, platform::SystemClock());
    EXPECT_EQ(port->LastError(), "");
    return port;
  }

  int64_t Now() { return platform::SystemClock().MonotonicMs(); }

  platform::PseudoTerminal pty_;
  std::unique_ptr<TLog> log_ = MemoryLog(kLogOsFunc, platform::SystemClock());
};

TEST_F(PtyPort, OpensWithTracesAndTimesOutOnASilentLine) {
  auto port = Open();
  EXPECT_TRUE(port->IsOpen());
  const std::string prefix = "TCOMprt.fOpen(COM98): ";
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc,
                      prefix + "open(" + pty_.DevicePath() + ", O_RDWR|O_NOCTTY|O_NONBLOCK)"));
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc,
                      prefix +
                          "tcsetattr(BaudRate: 115200, ByteSize: 8, Parity: none, StopBits: 1, "
                          "no flow control)"));
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, prefix + "timeouts(RI: 0, RM: 0, RC: 0, WM: 0, WC: 0)"));

  uint8_t byte = 0;
  const int64_t start = Now();
  EXPECT_FALSE(port->RecvByte(byte, 120));
  const int64_t waited = Now() - start;
  EXPECT_EQ(port->LastError(), "Timeout");
  EXPECT_GE(waited, 100);
  EXPECT_LT(waited, 2000);
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc,
                      "TCOMprt.RecvByte(COM98): timeouts(RI: 120, RM: 0, RC: 120, WM: 0, WC: 0)"));
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, "TCOMprt.RecvByte(COM98): Readed: (0) ''"));
}

TEST_F(PtyPort, SameTimeoutsAreAppliedOnce) {
  auto port = Open();
  uint8_t byte = 0;
  const int before = CountContaining(*log_, "timeouts(");
  EXPECT_FALSE(port->RecvByte(byte, 20));
  EXPECT_FALSE(port->RecvByte(byte, 20));
  EXPECT_EQ(CountContaining(*log_, "timeouts("), before + 1);
  EXPECT_FALSE(port->RecvByte(byte, 30));
  EXPECT_EQ(CountContaining(*log_, "timeouts("), before + 2);
}

TEST_F(PtyPort, BytesBothWays) {
  auto port = Open();
  ASSERT_TRUE(port->Send(H("01 02 8F").data(), 3, 3750));
  EXPECT_EQ(Hex(pty_.Read(16, 1000)), "01 02 8F");
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, "TCOMprt.Send(COM98): write (3) '01 02 8F'"));
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, "TCOMprt.Send(COM98): Writed:   (3)"));

  ASSERT_TRUE(pty_.Write(H("41 42 43")));
  Bytes buffer(8);
  int count = 0;
  EXPECT_TRUE(port->Recv(buffer.data(), 3, -1, 1000, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + 3)), "41 42 43");
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, "TCOMprt.Recv(COM98): Readed: (3) '41 42 43'"));

  // An empty send touches nothing.
  const size_t lines = log_->Records().size();
  EXPECT_TRUE(port->Send(nullptr, 0, 1000));
  EXPECT_EQ(log_->Records().size(), lines);
}

TEST_F(PtyPort, ReadModesOfTheTimeoutTable) {
  auto port = Open();
  Bytes buffer(16);

  // Timeout 0: what is there, at once.
  int count = 0;
  int64_t start = Now();
  EXPECT_TRUE(port->Recv(buffer.data(), 4, -1, 0, count));
  EXPECT_EQ(count, 0);
  EXPECT_LT(Now() - start, 100);

  // Negative timeout: back with the first bytes, long before the limit.
  ASSERT_TRUE(pty_.Write(H("55")));
  count = 0;
  start = Now();
  EXPECT_TRUE(port->Recv(buffer.data(), 10, -1, -3000, count));
  EXPECT_EQ(count, 1);
  EXPECT_LT(Now() - start, 1500);

  // Total 3000 ms, 60 ms between bytes: two bytes, then the gap ends it.
  ASSERT_TRUE(pty_.Write(H("01 02")));
  count = 0;
  start = Now();
  EXPECT_TRUE(port->Recv(buffer.data(), 10, 60, 3000, count));
  EXPECT_EQ(count, 2);
  EXPECT_LT(Now() - start, 1500);
}

// Announced bytes are slept for and taken in one read instead of a wake-up
// each; an announcement the line does not keep costs no byte and no more
// than the bytes' wire time on top of the read's own limit.
TEST_F(PtyPort, AnnouncedBytesComeInOneReadAndAShortFrameStillEnds) {
  auto port = Open(9600);
  // Announces `count` bytes, takes them byte by byte as the link does, and
  // gives them with the system calls they took.
  auto take = [&](size_t count, platform::Arrival arrival, int timeoutMs, uint64_t& calls) {
    const uint64_t before = platform::IoSystemCalls();
    port->Expect(count, arrival);
    Bytes got;
    uint8_t byte = 0;
    while (got.size() < count && port->RecvByte(byte, timeoutMs))
      got.push_back(byte);
    calls = platform::IoSystemCalls() - before;
    return Hex(got);
  };
  uint64_t calls = 0;
  ASSERT_TRUE(pty_.Write(H("02 08 11 00 01 02 03 04 05 1F")));
  EXPECT_EQ(take(10, platform::Arrival::kAfterPause, 1000, calls), "02 08 11 00 01 02 03 04 05 1F");
  EXPECT_LE(calls, 3U);  // poll, sleep, read

  // The rest of a frame under way: the line wakes us once it is all there.
  ASSERT_TRUE(pty_.Write(H("10 20 30 40 50 60")));
  EXPECT_EQ(take(6, platform::Arrival::kFollowing, 1000, calls), "10 20 30 40 50 60");
  EXPECT_LE(calls, 3U);  // VMIN, poll, read

  // Announced bytes that come in two goes do not wake us per byte: the
  // terminal holds the poll until the last of them is there, and the line
  // is only asked every 10 ms how many have come.
  ASSERT_TRUE(pty_.Write(H("61 62")));
  std::thread late([this] {
    platform::SystemClock().SleepMs(30);
    EXPECT_TRUE(pty_.Write(H("63 64 65 66")));
  });
  const std::string split = take(6, platform::Arrival::kFollowing, 1000, calls);
  late.join();
  EXPECT_EQ(split, "61 62 63 64 65 66");
  EXPECT_LE(calls, 3U + 2 * (30 / 10 + 1));  // a poll and a count per slice

  ASSERT_TRUE(pty_.Write(H("AA BB")));
  const int64_t start = Now();
  EXPECT_EQ(take(6, platform::Arrival::kFollowing, 40, calls), "AA BB");
  EXPECT_EQ(port->LastError(), "Timeout");
  EXPECT_LT(Now() - start, 1000);
}

// Each announced byte gets the read's timeout from the byte before it: a
// frame that trickles in with pauses shorter than that arrives whole, and
// one that stops a byte short ends a timeout after its last byte: the read
// of the byte that never comes does not wait a whole timeout of its own.
// (Its own wait is measured, not the whole: a busy machine delays the
// whole, never makes a wait that is not there.)
TEST_F(PtyPort, AFrameThatStopsShortEndsATimeoutAfterItsLastByte) {
  auto port = Open();
  int64_t lastReadMs = 0;
  auto take = [&](size_t count) {
    port->Expect(count, platform::Arrival::kFollowing);
    Bytes got;
    uint8_t byte = 0;
    for (;;) {
      const int64_t start = Now();
      const bool ok = got.size() < count && port->RecvByte(byte, 150);
      lastReadMs = Now() - start;
      if (!ok) break;
      got.push_back(byte);
    }
    return Hex(got);
  };
  std::thread trickle([this] {
    for (const char* part : {"01 02 03", "04 05 06", "07 08 09"}) {
      EXPECT_TRUE(pty_.Write(H(part)));
      platform::SystemClock().SleepMs(50);
    }
  });
  EXPECT_EQ(take(9), "01 02 03 04 05 06 07 08 09");
  trickle.join();

  ASSERT_TRUE(pty_.Write(H("11 12 13 14 15 16 17 18 19")));
  const int64_t lastByte = Now();
  EXPECT_EQ(take(10), "11 12 13 14 15 16 17 18 19");
  EXPECT_EQ(port->LastError(), "Timeout");
  EXPECT_GE(Now() - lastByte, 150);  // never before the timeout
  EXPECT_LT(lastReadMs, 75);         // a timeout late, it would wait 150
}

TEST_F(PtyPort, ClearDiscardsInputAndCloseReopens) {
  auto port = Open();
  ASSERT_TRUE(pty_.Write(H("99 98")));
  platform::SystemClock().SleepMs(50);  // let the bytes cross the terminal
  EXPECT_TRUE(port->Clear());
  uint8_t byte = 0;
  EXPECT_FALSE(port->RecvByte(byte, 30));
  EXPECT_EQ(port->LastError(), "Timeout");

  port->Close();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc, "TCOMprt.Close(COM98): close()"));
  const Bytes frame = H("02 05 11 1E 00 00 00 0A");
  ASSERT_TRUE(port->Send(frame.data(), 8, 5000));
  EXPECT_TRUE(port->IsOpen());
  EXPECT_TRUE(
      HasLine(*log_, kLogOsFunc,
              "TCOMprt.Send(COM98): open(" + pty_.DevicePath() + ", O_RDWR|O_NOCTTY|O_NONBLOCK)"));
  EXPECT_EQ(Hex(pty_.Read(16, 1000)), Hex(frame));
  // The reopened device gets its timeouts again.
  EXPECT_TRUE(HasLine(*log_, kLogOsFunc,
                      "TCOMprt.Send(COM98): timeouts(RI: 30, RM: 0, RC: 30, WM: 0, WC: 5000)"));
}

TEST_F(PtyPort, OpenFailures) {
  // Nobody else may have the port.
  auto first = Open();
  auto second = TCOMprt::Create(kPort, log_.get(), 115200, platform::SystemClock());
  EXPECT_EQ(second->LastError(),
            "TCOMprt.fOpen(COM98)-> flock(LOCK_EX|LOCK_NB) : Errno: 11 (Resource temporarily "
            "unavailable)");
  EXPECT_TRUE(HasLine(*log_, kLogWarning, second->LastError()));
  first.reset();

  auto oddRate = TCOMprt::Create(kPort, log_.get(), 14400, platform::SystemClock());
  EXPECT_EQ(oddRate->LastError(),
            "TCOMprt.fOpen(COM98)-> cfsetspeed(14400) : Errno: 22 (Invalid argument)");
  EXPECT_FALSE(oddRate->IsOpen());
}

TEST(SerialPort, MissingDeviceFailsEveryOperationWithItsText) {
  platform::PseudoTerminal::UnbindComPort(97);
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  auto port = TCOMprt::Create(97, log.get(), 9600, platform::SystemClock());
  const std::string detail =
      "open(/dev/ttyS96, O_RDWR|O_NOCTTY|O_NONBLOCK) : Errno: 2 (No such file or directory)";
  EXPECT_EQ(port->LastError(), "TCOMprt.fOpen(COM97)-> " + detail);
  EXPECT_FALSE(port->IsOpen());
  // Each later operation tries again and names itself.
  uint8_t byte = 0;
  EXPECT_FALSE(port->RecvByte(byte, 10));
  EXPECT_EQ(port->LastError(), "TCOMprt.RecvByte(COM97)-> " + detail);
  EXPECT_FALSE(port->Clear());
  EXPECT_EQ(port->LastError(), "TCOMprt.Clear(COM97)-> " + detail);
  EXPECT_EQ(CountContaining(*log, detail), 3);
  // Nothing to send: success without the device.
  EXPECT_TRUE(port->Send(nullptr, 0, 100));
  EXPECT_EQ(port->LastError(), "");
}

#else  // _WIN32

TEST(Win32SerialPort, MissingDeviceGivesTheOpenErrorText) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  auto port = TCOMprt::Create(9, log.get(), 9600, platform::SystemClock());
  const std::string& text = port->LastError();
  EXPECT_EQ(
      text.rfind("TCOMprt.fOpen(COM9)-> CreateFile(\\\\.\\COM9, C0000000, 00000003) : WinErr: "
                 "0x00000002 (",
                 0),
      0u)
      << text;
  const std::string tail = ") ComErr: 0x00000000";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  EXPECT_TRUE(HasLine(*log, kLogWarning, text));
  EXPECT_FALSE(port->IsOpen());
  uint8_t byte = 0;
  EXPECT_FALSE(port->RecvByte(byte, 10));
  EXPECT_EQ(port->LastError().rfind("TCOMprt.RecvByte(COM9)-> CreateFile(", 0), 0u);
  EXPECT_TRUE(port->Send(nullptr, 0, 100));
}

// Needs a serial device: TESSAN_TEST_COM names a port whose
// $WINEPREFIX/dosdevices/com<n> leads to a pseudo-terminal.
TEST(Win32SerialPort, SameTimeoutsAreAppliedOnce) {
  const char* number = std::getenv("TESSAN_TEST_COM");
  if (number == nullptr || *number == '\0') GTEST_SKIP() << "TESSAN_TEST_COM is not set";
  VirtualClock clock;
  auto log = MemoryLog(kLogOsFunc, clock);
  const int portNumber = std::atoi(number);
  auto port = TCOMprt::Create(portNumber, log.get(), 115200, platform::SystemClock());
  ASSERT_EQ(port->LastError(), "");
  const std::string name = Format("TCOMprt.fOpen(COM%d): ", portNumber);
  EXPECT_TRUE(
      HasLine(*log, kLogOsFunc, name + "CreateFile(\\\\.\\COM" + number + ", C0000000, 00000003)"));
  EXPECT_TRUE(HasLine(*log, kLogOsFunc, name + "SetupComm(00000400, 00000400)"));
  EXPECT_TRUE(
      HasLine(*log, kLogOsFunc,
              name + "SetCommState(DCBlength: 28, BaudRate: 115200, Flags: 00000001, wReserved: 0, "
                     "XonLim: 0, XoffLim: 0, ByteSize: 8, Parity: 0, StopBits: 0, XonChar: 00, "
                     "XoffChar: 00, ErrorChar: 00, EofChar: 00, EvtChar: 00, wReserved1: 0)"));
  EXPECT_TRUE(
      HasLine(*log, kLogOsFunc, name + "SetCommTimeouts(RI: 0, RM: 0, RC: 0, WM: 0, WC: 0)"));
  const int before = CountContaining(*log, "SetCommTimeouts(");
  uint8_t byte = 0;
  EXPECT_FALSE(port->RecvByte(byte, 50));
  EXPECT_EQ(port->LastError(), "Timeout");
  EXPECT_FALSE(port->RecvByte(byte, 50));
  EXPECT_EQ(CountContaining(*log, "SetCommTimeouts("), before + 1);
  EXPECT_TRUE(HasLine(*log, kLogOsFunc,
                      Format("TCOMprt.RecvByte(COM%d): SetCommTimeouts(RI: 50, RM: 0, RC: 50, WM: "
                             "0, WC: 0)",
                             portNumber)));
  EXPECT_TRUE(port->Clear());
  EXPECT_TRUE(
      HasLine(*log, kLogOsFunc, Format("TCOMprt.Clear(COM%d): PurgeComm(0x0000000C)", portNumber)));
}

#endif

}  // namespace
}  // namespace tessan::test
