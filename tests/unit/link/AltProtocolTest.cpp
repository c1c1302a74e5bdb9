// The alternative protocol against a scripted device: frames sent byte for
// byte, every way an answer can fail, sequence numbers and their adoption.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"

namespace tessan::test {
namespace {

// Command 0x11 with the password 30.
Bytes StateFrame(uint16_t sequence) {
  return TAltFraming::BuildFrame(0x11, sequence, H("1E 00 00 00"));
}

// The frame with its last byte (the CRC's high byte) changed.
Bytes Corrupt(Bytes frame) {
  frame.back() ^= 0x01;
  return frame;
}

// The frame with its command byte (after start, length and number, none of
// them stuffed here) damaged on the line: its checksum no longer holds.
Bytes CorruptCommand(Bytes frame) {
  frame[5] ^= 0x03;
  return frame;
}

struct Row {
  const char* name;
  uint32_t code;
  std::vector<Bytes> replies;
  std::vector<uint16_t> sentSequences;  // the frames that went out
  int32_t resultCode;
  const char* message;
  const char* answer;
  uint16_t finalSequence;
  int64_t elapsedMs;
};

TEST(AltProtocol, ExchangesAndTheirFailures) {
  const Bytes none;
  const Row rows[] = {
      {"answer", 0x11, {AltAnswer(0x11, 1, H("00 05"))}, {1}, 0, "", "00 05", 1, 0},
      {"stuffed answer data",
       0x11,
       {AltAnswer(0x11, 1, H("00 8F 9F 05"))},
       {1},
       0,
       "",
       "00 8F 9F 05",
       1,
       0},
      {"trash before the frame is skipped",
       0x11,
       {Cat({H("41 9F 83 42"), AltAnswer(0x11, 1, H("00 05"))})},
       {1},
       0,
       "",
       "00 05",
       1,
       0},
      {"fiscal storage command",
       0xFF01,
       {AltAnswer(0xFF01, 1, H("00 07"))},
       {1},
       0,
       "",
       "00 07",
       1,
       0},
      // A failed attempt is repeated under the same number: a device that
      // executed the command but lost its answer sends the answer again.
      {"silence", 0x11, {}, {1, 1, 1}, kLowAnswerTimeout, "", "", 1, 3 * 2000LL},
      {"frame cut short",
       0x11,
       Times(3, H("8F 07 00 01")),
       {1, 1, 1},
       kLowAnswerTimeout,
       "",
       "",
       1,
       3 * 200LL},
      {"LEN 1",
       0x11,
       Times(3, H("8F 01 00 00 00")),
       {1, 1, 1},
       kLowBadAnswer,
       "Invalid LEN value = 1",
       "",
       1,
       0},
      {"invalid escape",
       0x11,
       Times(3, H("8F 9F 41")),
       {1, 1, 1},
       kLowBadAnswer,
       "Invalid sequence ESC + h41",
       "",
       1,
       0},
      {"CRC error",
       0x11,
       Times(3, Corrupt(AltAnswer(0x11, 1, H("00")))),
       {1, 1, 1},
       kLowBadAnswer,
       "Receiving CRC error",
       "00",
       1,
       0},
      // An answer for another command under our number is the device's
      // stored answer to some earlier frame, not to this command: the
      // repetition goes out under a new number so that the device executes
      // it rather than replaying that answer.
      {"answer to another command",
       0x11,
       {AltAnswer(0x12, 1, H("00")), AltAnswer(0x11, 2, H("00 05"))},
       {1, 2},
       0,
       "",
       "00 05",
       2,
       0},
      {"answers to other commands throughout",
       0x11,
       {AltAnswer(0x12, 1, H("00")), AltAnswer(0x12, 2, H("00")), AltAnswer(0x12, 3, H("00"))},
       {1, 2, 3},
       kLowBadAnswer,
       "UnEqual CMD",
       "",
       3,
       0},
      {"another fiscal storage sub-command",
       0xFF01,
       {AltAnswer(0xFF02, 1, H("00")), AltAnswer(0xFF01, 2, H("00 07"))},
       {1, 2},
       0,
       "",
       "00 07",
       2,
       0},
      {"fiscal storage answers without the sub-command",
       0xFF01,
       {AltAnswer(0xFF, 1, {}), AltAnswer(0xFF, 2, {}), AltAnswer(0xFF, 3, {})},
       {1, 2, 3},
       kLowBadAnswer,
       "UnEqual CMDExt",
       "",
       3,
       0},
      // A damaged command byte is a damaged frame, not another command's
      // answer: fetched again under the same number, the device replays its
      // answer instead of executing the command twice.
      {"a damaged command byte keeps the number",
       0x11,
       {CorruptCommand(AltAnswer(0x11, 1, H("00"))), AltAnswer(0x11, 1, H("00 05"))},
       {1, 1},
       0,
       "",
       "00 05",
       1,
       0},
      {"a corrupted answer keeps the number, another command then takes a new one",
       0x11,
       {Corrupt(AltAnswer(0x11, 1, H("00"))), AltAnswer(0x12, 1, H("00")),
        AltAnswer(0x11, 2, H("00 05"))},
       {1, 1, 2},
       0,
       "",
       "00 05",
       2,
       0},
      // The device answered another exchange: its number is taken and the
      // next attempt follows it.
      {"sequence adopted",
       0x11,
       {AltAnswer(0x11, 7, H("00 01")), AltAnswer(0x11, 8, H("00 05"))},
       {1, 8},
       0,
       "",
       "00 05",
       8,
       0},
      {"a late answer to another command only resynchronises",
       0x11,
       {AltAnswer(0x12, 5, H("00 01")), AltAnswer(0x11, 6, H("00 05"))},
       {1, 6},
       0,
       "",
       "00 05",
       6,
       0},
      {"sequence 65535 is followed by 0",
       0x11,
       {AltAnswer(0x11, 65535, H("00")), AltAnswer(0x11, 0, H("00 09"))},
       {1, 0},
       0,
       "",
       "00 09",
       0,
       0},
      {"resynchronised three times",
       0x11,
       {AltAnswer(0x11, 7, H("00")), AltAnswer(0x11, 9, H("00")), AltAnswer(0x11, 11, H("00"))},
       {1, 8, 10},
       kLowBadAnswer,
       "Synchronization occurred",
       "00",
       11,
       0},
      {"empty frame", 0x11, {H("8F 00 00 0F 1D")}, {1}, kLowBadAnswer, "Пустой ответ ФР", "", 1, 0},
      {"device error",
       0x11,
       {AltAnswer(0x11, 1, H("4E"))},
       {1},
       kLogicError,
       "Ошибка ФР 78 (4Eh) Смена превысила 24 часа",
       "4E",
       1,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VirtualClock clock;
    auto log = MemoryLog(kLogSerial, clock);
    ScriptedLink link(TLowLvl::kAltProtocol, *log, clock);
    link.replies = row.replies;
    TUFRresult result;
    EXPECT_EQ(link.SendCommand(row.code, {}, result), row.resultCode == 0);
    EXPECT_EQ(result.Code(), row.resultCode);
    EXPECT_EQ(result.Message(), row.message);
    std::vector<Bytes> expected;
    for (uint16_t s : row.sentSequences) {
      expected.push_back(TAltFraming::BuildFrame(row.code, s, H("1E 00 00 00")));
    }
    EXPECT_EQ(HexList(link.sent), HexList(expected));
    EXPECT_EQ(Hex(link.Answer()), row.answer);
    EXPECT_EQ(link.SequenceNumber(), row.finalSequence);
    EXPECT_EQ(clock.SleptMs(), row.elapsedMs);
  }
}

TEST(AltProtocol, EndlessTrashEndsEachAttempt) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  ScriptedLink link(TLowLvl::kAltProtocol, *log, clock);
  link.endless = [] { return std::optional<uint8_t>(0x41); };
  TUFRresult result;
  EXPECT_FALSE(link.SendCommand(0x11, {}, result));
  EXPECT_EQ(result.Code(), kLowBadAnswer);
  EXPECT_EQ(result.Message(), "Waiting STX, but receiving h41");
  EXPECT_EQ(link.recvCalls, 3 * TAltReceiver::kMaxTrashBeforeStart);
}

TEST(AltProtocol, SendFailureAndExceptionAreRetried) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  ScriptedLink link(TLowLvl::kAltProtocol, *log, clock);
  link.failingSends = {0};
  link.throwingRecvs = {0};
  link.replies = {{}, {}, AltAnswer(0x11, 1, H("00 05"))};
  TUFRresult result;
  EXPECT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
  EXPECT_EQ(HexList(link.sent), HexList({StateFrame(1), StateFrame(1)}));
  // The first attempt could not send, the second raised while receiving.
  EXPECT_TRUE(
      HasLine(*log, kLogWarning,
              "LowSendError - sending " + Hex(StateFrame(1)) + " in Команда 11_GET_STATE()"))
      << log->RecordsText();
  EXPECT_TRUE(HasLine(*log, kLogWarning, "InternalException - scripted failure in SendRecv()"))
      << log->RecordsText();
}

TEST(AltProtocol, TrafficLog) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  ScriptedLink link(TLowLvl::kAltProtocol, *log, clock);
  link.replies = {H("8F 01 00 00 00"), AltAnswer(0x11, 1, H("00 05"))};
  TUFRresult result;
  EXPECT_TRUE(link.SendCommand(0x11, {}, result));
  const std::vector<std::string> expected = {
      "-1|протокол ККТ: doc/kkt-protocol.pdf",
      "-1|руков-во по настройке ККТ: doc/kkt-setup.pdf",
      "3|Send(1) <= " + Hex(StateFrame(1)),
      "3|Send(1) CMD[11h{ЗапросСостоянияККТ}] Пароль[30]",
      "-2|Recv(1) => 8F 01 00",
      "-2|LowBadAnswer - Invalid LEN value = 1 in Команда 11_GET_STATE()",
      "3|Send(1) <= " + Hex(StateFrame(1)),
      "3|Send(1) CMD[11h{ЗапросСостоянияККТ}] Пароль[30]",
      "3|Recv(1) => " + Hex(AltAnswer(0x11, 1, H("00 05"))),
      "3|Recv(1) CMD[11h{ЗапросСостоянияККТ}]ANS[00h(Ок)] НомОп[5]",
  };
  EXPECT_EQ(LogLines(*log), expected);
}

TEST(AltProtocol, UnknownProtocolVariantIsAnAssertion) {
  VirtualClock clock;
  auto log = MemoryLog(kLogSerial, clock);
  ScriptedLink link(2, *log, clock);
  TUFRresult result;
  EXPECT_THROW(link.SendCommand(0x11, {}, result), TAssertion);
  EXPECT_TRUE(link.sent.empty());
}

}  // namespace
}  // namespace tessan::test
