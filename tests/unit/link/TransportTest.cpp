// The two transports under the link: what the serial link does with its
// port (purge, send timeouts, reconnection) and what the TCP link does with
// its connection (create, connect, drop, run once more).
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"

namespace tessan::test {
namespace {

// A serial port that answers from a script and fails sends on request.
class FakePort final : public platform::TCOMprt {
 public:
  // The port is built as number 3 with no log, which is why the scripted send error names COM3.
  FakePort() : TCOMprt(3, nullptr) {}

  // A failing send still uses up its index, so a failing send's entry is never queued.
  std::vector<Bytes> replies;  // the reply to the i-th Send
  // These are send indices counted from 0 over every Send, failed ones included. A listed send
  // returns false, stores the scripted error and queues nothing.
  std::set<int> failingSends;
  std::vector<std::string> calls;  // "Clear", "Send(n, timeout)", "Close"
  std::vector<Bytes> sent;

  // Opening always succeeds, so a reconnect after Close never fails at the open.
  bool fOpen() override { return true; }
  // Clear drops queued reply bytes as a purge would. It is recorded so the test can check that
  // every Send follows a Clear.
  bool Clear() override {
    calls.push_back("Clear");
    input_.clear();
    return true;
  }
  // Block reads are not scripted. Only RecvByte hands out the queued bytes.
  bool Recv(uint8_t*, int, int, int, int&) override { return false; }
  // The timeout is ignored: an empty queue fails at once with the real port's "Timeout" text, so
  // no clock time passes.
  bool RecvByte(uint8_t& byte, int) override {
    if (input_.empty()) {
      lastError_ = "Timeout";
      return false;
    }
    byte = input_.front();
    input_.pop_front();
    return true;
  }
  bool Send(const uint8_t* buffer, int count, int timeoutMs) override {
    // The index is taken before the failure check. With failingSends {0}, send 0 fails, and the
    // successful round then starts at send 1, which receives replies[1].
    const int index = sends_++;
    calls.push_back(Format("Send(%d, %d)", count, timeoutMs));
    if (failingSends.count(index) != 0) {
      lastError_ = "TCOMprt.Send(COM3)-> broken";
      return false;
    }
    // A successful send clears the error, so GetLastErrorText is "" once a round gets through.
    lastError_.clear();
    sent.emplace_back(buffer, buffer + count);
    // Sends beyond the script get no reply, and the next RecvByte then times out.
    if (static_cast<size_t>(index) < replies.size()) {
      input_.insert(input_.end(), replies[static_cast<size_t>(index)].begin(),
                    replies[static_cast<size_t>(index)].end());
    }
    return true;
  }
  // Close only records the call, and IsOpen stays true, so the link keeps using this same object.
  // The number of Close calls equals the number of reconnects.
  void Close() override { calls.push_back("Close"); }
  bool IsOpen() const override { return true; }

 private:
  int sends_ = 0;
  std::deque<uint8_t> input_;
};

// Each send is preceded by Clear, and its timeout follows from its length. One byte (ENQ or ACK)
// gets 3250 ms and the eight-byte command frame gets 5000 ms.
TEST(SerialLink, EverySendIsPurgedFirstAndTimedByItsLength) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  auto port = std::make_unique<FakePort>();
  FakePort& fake = *port;
  fake.replies = {H("15"), Cat({H("06"), OldAnswer(0x11, H("00 05"))})};
  TLowLvlCOM link(std::move(port), TLowLvl::kOldProtocol, *log, 30, clock);
  // The printer's script: the ENQ is answered with NAK (15), the frame with ACK and an answer. The
  // link then ends the exchange with one more one-byte send (its ACK). That makes three Clear/Send
  // pairs.
  TUFRresult result;
  EXPECT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"Clear", "Send(1, 3250)", "Clear",
                                                  "Send(8, 5000)", "Clear", "Send(1, 3250)"}));
  EXPECT_EQ(link.GetLastErrorText(), "");
}

TEST(SerialLink, PortFailuresCloseThePortAndRetryTwice) {
  struct Row {
    const char* name;
    uint8_t protocol;
    std::set<int> failingSends;
    bool ok;
    int closes;
  } rows[] = {
      {"send error, reconnected once", TLowLvl::kOldProtocol, {0}, true, 1},
      {"send error, reconnected twice", TLowLvl::kOldProtocol, {0, 1}, true, 2},
      {"send error, gives up after two reconnects", TLowLvl::kOldProtocol, {0, 1, 2}, false, 2},
      // The alternative protocol reports a failed send as 102: no reconnect.
      {"alternative protocol", TLowLvl::kAltProtocol, {0, 1, 2}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VirtualClock clock;
    auto log = MemoryLog(kLogSerial, clock);
    auto port = std::make_unique<FakePort>();
    FakePort& fake = *port;
    // Each failed round used one send; the round after them succeeds.
    const size_t first = row.failingSends.size();
    fake.replies.resize(first + 2);
    fake.replies[first] = H("15");
    fake.replies[first + 1] = Cat({H("06"), OldAnswer(0x11, H("00"))});
    fake.failingSends = row.failingSends;
    TLowLvlCOM link(std::move(port), row.protocol, *log, 30, clock);
    TUFRresult result;
    EXPECT_EQ(link.SendCommand(0x11, {}, result), row.ok) << result.FullText();
    // Each reconnect closes the port once. The alternative-protocol row expects none.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "Close"), row.closes);
    for (int i = 1; i <= row.closes; ++i) {
      EXPECT_TRUE(HasLine(*log, kLogWarning, Format("Port disconnect. Try reconnect %d", i)));
    }
    // Only the old protocol turns the exhausted retries into kPortOpenError carrying the port's
    // text. Its warning ends with the unsent ENQ byte, 05.
    if (!row.ok && row.protocol == TLowLvl::kOldProtocol) {
      EXPECT_EQ(result.Code(), kPortOpenError);
      EXPECT_EQ(link.GetLastErrorText(), "TCOMprt.Send(COM3)-> broken");
      EXPECT_TRUE(HasLine(*log, kLogWarning, "sending error (TCOMprt.Send(COM3)-> broken) 05"));
    }
  }
}

// A scripted TCP peer shared by every client the link creates.
struct TcpScript {
  // Writes are counted in the script, not per client. A connection created after a drop therefore
  // continues the script where the last one stopped.
  std::vector<Bytes> replies;  // the reply to the i-th write
  // While set, every Open attempt fails with the refused-connection text.
  bool refuse = false;
  int creates = 0;
  int connects = 0;
  int writes = 0;
  std::vector<Bytes> sent;
  // Input is shared as well: bytes queued by one client's write stay readable through a later
  // client unless Purge clears them.
  std::deque<uint8_t> input;
};

class FakeClient final : public platform::ByteTransport {
 public:
  // Every construction is counted, so creates equals the number of clients the link's factory
  // produced.
  explicit FakeClient(TcpScript& script) : script_(script) { ++script_.creates; }
  // An Open on a client that is already connected succeeds without counting a connect. connects
  // counts real attempts only.
  platform::IoStatus Open() override {
    if (connected_) return Succeed();
    ++script_.connects;
    if (script_.refuse) {
      return Fail(platform::IoStatus::kFailed, 111, "connect(127.0.0.1:7778): Connection refused");
    }
    connected_ = true;
    return Succeed();
  }
  void Close() override { connected_ = false; }
  bool IsOpen() const override { return connected_; }
  // Purge empties the shared queue, dropping whatever an earlier write queued.
  platform::IoStatus Purge() override {
    script_.input.clear();
    return Succeed();
  }
  // Every write succeeds, and the bytes are kept in sent. The reply for this write's index is
  // queued for reading.
  platform::IoStatus WriteAll(const uint8_t* data, size_t size) override {
    const size_t index = static_cast<size_t>(script_.writes++);
    script_.sent.emplace_back(data, data + size);
    if (index < script_.replies.size()) {
      script_.input.insert(script_.input.end(), script_.replies[index].begin(),
                           script_.replies[index].end());
    }
    return Succeed();
  }
  // An empty queue fails at once with kTimeout and the real transport's timeout text. No time is
  // waited.
  platform::IoStatus ReadByte(uint8_t& byte, int timeoutMs) override {
    if (script_.input.empty()) {
      return Fail(platform::IoStatus::kTimeout, 0, Format("Read timeout (%d ms)", timeoutMs));
    }
    byte = script_.input.front();
    script_.input.pop_front();
    return Succeed();
  }

 private:
  TcpScript& script_;
  bool connected_ = false;
};

TEST(TcpLink, ConnectionsAndTheOneExtraRound) {
  struct Row {
    const char* name;
    uint8_t protocol;
    bool refuse;
    std::vector<Bytes> replies;
    bool ok;
    int32_t code;
    int creates;
    int writes;
  } rows[] = {
      {"answer on the first connection",
       TLowLvl::kAltProtocol,
       false,
       {AltAnswer(0x11, 1, H("00"))},
       true,
       0,
       1,
       1},
      // Every read timeout drops the connection; after three attempts (103)
      // the link drops it again and runs once more.
      {"silent printer", TLowLvl::kAltProtocol, false, {}, false, kLowAnswerTimeout, 6, 6},
      {"answer in the extra round",
       TLowLvl::kAltProtocol,
       false,
       {{}, {}, {}, AltAnswer(0x11, 1, H("00"))},
       true,
       0,
       4,
       4},
      {"refused connection: no extra round",
       TLowLvl::kAltProtocol,
       true,
       {},
       false,
       kLowSendError,
       3,
       0},
      {"old protocol, silent printer",
       TLowLvl::kOldProtocol,
       false,
       {},
       false,
       kLowAnswerTimeout,
       20,
       20},
      // A gateway byte before the handshake is skipped on TCP.
      {"old protocol through a gateway",
       TLowLvl::kOldProtocol,
       false,
       {H("00 15"), Cat({H("00 06"), OldAnswer(0x11, H("00"))})},
       true,
       0,
       1,
       3},
      {"old protocol, refused connection",
       TLowLvl::kOldProtocol,
       true,
       {},
       false,
       kPortOpenError,
       1,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VirtualClock clock;
    auto log = MemoryLog(kLogDevice, clock);
    TcpScript script;
    script.refuse = row.refuse;
    script.replies = row.replies;
    // Every client the link creates comes from this factory. The checks show the link asks for a
    // 5000 ms connect timeout.
    TLowLvlTCP link("127.0.0.1", row.protocol, *log, 30, 7778, clock, nullptr,
                    [&](const std::string& host, uint16_t port, int timeout) {
                      EXPECT_EQ(host, "127.0.0.1");
                      EXPECT_EQ(port, 7778);
                      EXPECT_EQ(timeout, 5000);
                      return std::make_unique<FakeClient>(script);
                    });
    TUFRresult result;
    EXPECT_EQ(link.SendCommand(0x11, {}, result), row.ok) << result.FullText();
    EXPECT_EQ(result.Code(), row.code);
    EXPECT_EQ(script.creates, row.creates);
    EXPECT_EQ(script.writes, row.writes);
    EXPECT_EQ(CountLines(*log, "TCP.create(Host: 127.0.0.1, Port: 7778, ConnectTimeout: 5000)"),
              row.creates);
    EXPECT_EQ(CountLines(*log, "TCP.connect"), row.creates);
    // The extra round's single log line appears exactly once in two cases: rows ending in the
    // answer timeout, and the row answered in the extra round (success after 4 creates). It
    // appears in no other row.
    const bool extraRound = row.code == kLowAnswerTimeout || (row.ok && row.creates == 4);
    EXPECT_EQ(CountLines(*log, "SendRecv error LowAnswerTimeout in Команда 11_GET_STATE()") +
                  CountLines(*log,
                             "SendRecv error LowAnswerTimeout - NOANSW in "
                             "TLowLvl.SendRecvTriesOld()"),
              extraRound ? 1 : 0);
  }
}

TEST(TcpLink, FailuresAreLoggedWithTheClientMessage) {
  VirtualClock clock;
  auto log = MemoryLog(kLogDevice, clock);
  TcpScript script;
  script.refuse = true;
  TLowLvlTCP link(
      "127.0.0.1", TLowLvl::kAltProtocol, *log, 30, 7778, clock, nullptr,
      [&](const std::string&, uint16_t, int) { return std::make_unique<FakeClient>(script); });
  // The link's own transport is used directly, without SendCommand. Its failures are logged as
  // EXCEPTION warnings that carry the client's message.
  platform::ByteTransport& connection = *link.Transport();
  uint8_t byte = 0;
  const Bytes enq = H("05");
  // With the connection refused, the read fails at the connect. The warning names the operation
  // (RecvChar) together with the client's text.
  EXPECT_NE(connection.ReadByte(byte, 100), platform::IoStatus::kOk);
  EXPECT_TRUE(HasLine(*log, kLogWarning,
                      "EXCEPTION TCP RecvChar connect(127.0.0.1:7778): Connection refused"));
  // A write also connects first, so it fails the same way but is logged as SendData.
  EXPECT_NE(connection.WriteAll(enq.data(), enq.size()), platform::IoStatus::kOk);
  EXPECT_TRUE(HasLine(*log, kLogWarning,
                      "EXCEPTION TCP SendData connect(127.0.0.1:7778): Connection refused"));
  // Once connecting is allowed, the read reaches the empty script and times out. That timeout text
  // becomes the link's last error.
  script.refuse = false;
  EXPECT_NE(connection.ReadByte(byte, 100), platform::IoStatus::kOk);
  EXPECT_TRUE(HasLine(*log, kLogWarning, "EXCEPTION TCP RecvChar Read timeout (100 ms)"));
  EXPECT_EQ(link.GetLastErrorText(), "Read timeout (100 ms)");
}

}  // namespace
}  // namespace tessan::test
