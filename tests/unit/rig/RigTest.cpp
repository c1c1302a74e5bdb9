// The rig itself: the pipe behaves as the socket does (answers when due,
// timeouts that move the virtual clock, pauses, stalls, dropped
// connections), and the driver's exports linked into the program reach
// the printer of their configured port, in virtual time.
#include <gtest/gtest.h>

#include <optional>

#include "rig/Rig.h"
#include "support/Documents.h"
#include "support/HostDevice.h"
#include "support/Journal.h"

namespace tessan::rig {
namespace {

using test::HostDevice;
using test::Reply;

// Control bytes of the old protocol's link: a lone ENQ with no answer pending gets NAK, and ACK
// comes before each answer frame and is sent back by the client once the frame is read.
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEnq = 0x05;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;

// An old-protocol request frame: STX, length, body, LRC.
std::vector<uint8_t> OldFrame(const std::vector<uint8_t>& body) {
  // The LRC starts from the length byte, not STX, and XORs in every body byte. For the state query
  // below: 5 ^ 0x11 ^ 30 = 0x0A, so the frame is 02 05 11 1E 00 00 00 0A. The length is one byte,
  // so bodies stay under 256 bytes.
  std::vector<uint8_t> frame = {kStx, static_cast<uint8_t>(body.size())};
  uint8_t lrc = frame[1];
  for (uint8_t b : body) {
    frame.push_back(b);
    lrc ^= b;
  }
  frame.push_back(lrc);
  return frame;
}

// The state query with the administrator's factory password (30).
const std::vector<uint8_t> kGetState = OldFrame({0x11, 30, 0, 0, 0});

// Each test gets a fresh virtual printer at kPort and a client already open to it. Rig::Instance
// is shared by every test, so TearDown must remove the printer or the next Place would meet the
// old one.
class Pipe : public ::testing::Test {
 protected:
  static constexpr uint16_t kPort = 4101;

  void SetUp() override {
    // Placing comes before Open: a port without a printer refuses the connection (see the last
    // Pipe test).
    printer_ = &Rig::Instance().Place(kPort);
    client_ = Rig::Instance().NewClient("127.0.0.1", kPort);
    ASSERT_EQ(client_->Open(), platform::IoStatus::kOk);
  }
  void TearDown() override { Rig::Instance().Remove(kPort); }

  // Virtual time: it moves only when a read times out or the test calls Advance, so elapsed time
  // can be compared exactly.
  int64_t Now() { return Rig::Instance().Clock().MonotonicMs(); }
  bool Write(const std::vector<uint8_t>& bytes) {
    return client_->WriteAll(bytes.data(), bytes.size()) == platform::IoStatus::kOk;
  }
  // One byte, or nullopt when the read fails.
  std::optional<uint8_t> Read(int timeoutMs) {
    uint8_t byte = 0;
    if (client_->ReadByte(byte, timeoutMs) != platform::IoStatus::kOk) return std::nullopt;
    return byte;
  }
  // Reads until the link would time out; the bytes read.
  std::vector<uint8_t> ReadAll(int timeoutMs) {
    std::vector<uint8_t> bytes;
    // The loop ends on the first failed read, so each ReadAll costs exactly one full timeout of
    // virtual time after its last byte. The tests count on that when they check Now().
    while (const auto byte = Read(timeoutMs))
      bytes.push_back(*byte);
    return bytes;
  }

  VirtualPrinter* printer_ = nullptr;
  std::unique_ptr<platform::ByteTransport> client_;
};

TEST_F(Pipe, AnswersAreThereAtOnceAndATimeoutMovesTheClockByItsWholeLength) {
  const int64_t start = Now();
  Write({kEnq});
  EXPECT_EQ(Read(330), kNak);
  EXPECT_EQ(Now(), start) << "the wire takes no time";
  EXPECT_EQ(Read(45000), std::nullopt);
  EXPECT_EQ(client_->LastError().text, "Read timeout (45000 ms)");
  EXPECT_EQ(Now(), start + 45000);
  EXPECT_TRUE(client_->IsOpen());
}

// The delay holds back the answer to frame 1 for 500 ms after ACK and at least one more byte. The
// first ReadAll ends at 150 ms; the second gets the rest at 500 ms and times out 1000 ms later, at
// 1500.
TEST_F(Pipe, APauseInTheAnswerHoldsItsRestBack) {
  printer_->Control("fault add delay:frame=1,ms=500");
  const int64_t start = Now();
  Write(kGetState);
  std::vector<uint8_t> answer = ReadAll(150);
  EXPECT_EQ(Now(), start + 150) << "the read waited its 150 ms for the held-back byte";
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[0], kAck);
  const std::vector<uint8_t> rest = ReadAll(1000);
  EXPECT_EQ(Now(), start + 500 + 1000) << "the rest came at 500 ms, then the last read timed out";
  answer.insert(answer.end(), rest.begin(), rest.end());
  ASSERT_GE(answer.size(), 4u);
  EXPECT_EQ(answer[1], kStx);
  // The whole answer is ACK, STX, the length byte, answer[2] body bytes and the LRC.
  EXPECT_EQ(answer.size(), 2u + answer[2] + 2u) << "ACK, then the whole frame";
}

// The stall lasts 3000 ms from frame 1. The two reads use up 2000 + 330 ms, Advance adds 1000
// (3330, past the end), and only the third request is answered. The counter of 1 shows that
// requests sent during the stall were dropped, not queued.
TEST_F(Pipe, AStalledPrinterHearsNothingUntilTheStallEnds) {
  printer_->Control("fault add stall:frame=1,ms=3000");
  Write(kGetState);
  EXPECT_TRUE(ReadAll(2000).empty());
  Write(kGetState);
  EXPECT_TRUE(ReadAll(330).empty()) << "2.33 s into the stall";
  Rig::Instance().Clock().Advance(1000);
  Write(kGetState);
  const std::vector<uint8_t> answer = ReadAll(330);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0], kAck);
  EXPECT_EQ(printer_->Counters()["cmd-11"], 1);
}

TEST_F(Pipe, ADroppedConnectionFailsReadsAndWritesUntilTheClientConnectsAgain) {
  printer_->Control("fault add close:frame=1");
  Write(kGetState);
  EXPECT_EQ(Read(330), std::nullopt);
  EXPECT_FALSE(client_->IsOpen());
  EXPECT_FALSE(Write({kEnq}));

  // Reopening is the only way back. The printer counts it as a second connection, and only the
  // request sent after it runs.
  ASSERT_EQ(client_->Open(), platform::IoStatus::kOk);
  Write(kGetState);
  const std::vector<uint8_t> answer = ReadAll(330);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0], kAck);
  Write({kAck});
  const auto counters = printer_->Counters();
  EXPECT_EQ(counters.at("cmd-11"), 1) << "the dropped request never ran";
  EXPECT_EQ(counters.at("connections"), 2);
  EXPECT_EQ(printer_->Executed(), std::vector<uint16_t>{0x11});
}

TEST_F(Pipe, NobodyListensAtAPortWithoutAPrinter) {
  auto client = Rig::Instance().NewClient("127.0.0.1", kPort + 1);
  EXPECT_EQ(client->Open(), platform::IoStatus::kFailed);
  auto elsewhere = Rig::Instance().NewClient("192.168.1.10", kPort);
  EXPECT_EQ(elsewhere->Open(), platform::IoStatus::kFailed) << "only loopback exists";
}

// The exports linked into this program, as a host calls them.
class LinkedDriver : public ::testing::Test {
 protected:
  // Both ports are removed whichever of them a test placed.
  void TearDown() override {
    Rig::Instance().Remove(4201);
    Rig::Instance().Remove(4202);
  }
  test::TempDir logs_;
};

TEST_F(LinkedDriver, EachDeviceReachesThePrinterAtItsPort) {
  VirtualPrinter& first = Rig::Instance().Place(4201);
  VirtualPrinter& second = Rig::Instance().Place(4202);
  // Device numbers 71 and 72 have configs for different ports. Each receipt must land only in its
  // own printer's journal.
  HostDevice a(LinkedExports(), 71, Rig::Config(4201, 0, logs_));
  HostDevice b(LinkedExports(), 72, Rig::Config(4202, 1, logs_));
  ASSERT_EQ(a.InitCode(), 0) << a.LastError().message;
  ASSERT_EQ(b.InitCode(), 0) << b.LastError().message;

  using test::Item, test::Payment, test::Receipt;
  EXPECT_EQ(a.Fiscal(Receipt(Item("Чай", 1000, 5000, 5000), Payment(1, 5000))).code, 0);
  EXPECT_EQ(b.Fiscal(Receipt(Item("Кофе", 2000, 9000, 18000), Payment(2, 18000))).code, 0);

  for (auto [printer, name] : {std::pair{&first, "Чай"}, std::pair{&second, "Кофе"}}) {
    std::vector<test::JournalDocument> receipts;
    for (const auto& doc : test::ParseJournal(printer->Control("journal"))) {
      if (doc.kind == "receipt") receipts.push_back(doc);
    }
    ASSERT_EQ(receipts.size(), 1u) << name;
    EXPECT_EQ(receipts[0].PositionName(0), name);
  }
}

TEST_F(LinkedDriver, TheOldProtocolsLongAnswerTimeoutRunsInVirtualTime) {
  // The printer takes the close and keeps its answer: the old protocol's
  // link waits 45 s for it, then fetches it with ENQ.
  VirtualPrinter& printer = Rig::Instance().Place(4201);
  HostDevice device(LinkedExports(), 73, Rig::Config(4201, 0, logs_));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
  // The answer to the first FF45 frame is lost. The call still succeeds, and FF45 counts once, so
  // the wait and the ENQ fetch get the kept answer without sending the close again.
  printer.Control("fault add lose-answer:frame=1,cmd=FF45");
  const int64_t start = Rig::Instance().Clock().MonotonicMs();
  const Reply reply =
      device.Fiscal(test::Receipt(test::Item("Чай", 1000, 5000, 5000), test::Payment(1, 5000)));
  EXPECT_EQ(reply.code, 0) << reply.message;
  EXPECT_GE(Rig::Instance().Clock().MonotonicMs() - start, 45000);
  EXPECT_EQ(printer.Counters()["cmd-FF45"], 1);
}

}  // namespace
}  // namespace tessan::rig
