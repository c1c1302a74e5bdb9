// The old protocol against a scripted device, byte for byte and in virtual
// time: single attempts, the three phases of the retry procedure, the frame
// length limit, the answer checks and the traffic log.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "fpCommon/diag/ErrorsHistory.h"

namespace tessan::test {
namespace {

using Outcome = TOldFraming::Outcome;

// Command 0x11 with the password 30 (1E 00 00 00).
const Bytes kStateFrame = H("02 05 11 1E 00 00 00 0A");
const Bytes kStateAnswer = H("02 03 11 00 05 17");  // answer 00 05
const Bytes kEnq = H("05");

struct OnceRow {
  const char* name;
  bool tcp;
  bool probe;  // ENQ without command check, else the command frame with check
  const char* reply;
  Outcome outcome;
  std::vector<const char*> sent;
  const char* answer;  // the link's answer afterwards
  int64_t elapsedMs;
  const char* warning;  // a line expected at the warning level, or nullptr
};

TEST(OldProtocol, EveryOutcomeOfOneAttempt) {
  const OnceRow rows[] = {
      {"silence",
       false,
       false,
       "",
       Outcome::kNoAnswer,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       330,
       "RecvChar timeout or error"},
      {"idle device", false, true, "15", Outcome::kNak, {"05"}, "", 0, nullptr},
      {"neither ACK nor NAK",
       false,
       false,
       "41 15",
       Outcome::kBadAnswer,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       150,
       "RecvStr  timeout"},
      {"TCP gateway byte before the NAK",
       true,
       false,
       "41 15",
       Outcome::kNak,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       0,
       nullptr},
      {"TCP gateway byte, then silence",
       true,
       false,
       "41",
       Outcome::kNoAnswer,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       330,
       "RecvChar timeout or error"},
      {"ACK, then nothing",
       false,
       false,
       "06",
       Outcome::kAckTimeout,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       45000,
       "RecvChar timeout or error"},
      {"ACK, then no STX",
       false,
       false,
       "06 41 42",
       Outcome::kAckTrash,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       150,
       "RecvStr  timeout"},
      {"ACK STX, no LEN",
       false,
       false,
       "06 02",
       Outcome::kAckTimeout,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       150,
       "RecvChar timeout or error"},
      {"frame cut short",
       false,
       false,
       "06 02 03 11 00",
       Outcome::kAckTimeout,
       {"02 05 11 1E 00 00 00 0A"},
       "",
       150,
       "RecvStr  timeout"},
      {"answer",
       false,
       false,
       "06 02 03 11 00 05 17",
       Outcome::kSuccess,
       {"02 05 11 1E 00 00 00 0A", "06"},
       "00 05",
       0,
       nullptr},
      {"bad LRC",
       false,
       false,
       "06 02 03 11 00 05 18",
       Outcome::kAckTrash,
       {"02 05 11 1E 00 00 00 0A", "15"},
       "11 00 05 18",
       150,
       "Received bad CRC"},
      {"answer to another command",
       false,
       false,
       "06 02 03 12 00 05 14",
       Outcome::kAckTrash,
       {"02 05 11 1E 00 00 00 0A", "15"},
       "12 00 05 14",
       150,
       "Response for other command"},
      {"a probe takes any answer",
       false,
       true,
       "06 02 03 12 00 05 14",
       Outcome::kSuccess,
       {"05", "06"},
       "00 05",
       0,
       nullptr},
      {"fiscal storage answer drops both command bytes",
       false,
       true,
       "06 02 04 FF 01 00 07 FD",
       Outcome::kSuccess,
       {"05", "06"},
       "00 07",
       0,
       nullptr},
      {"empty frame to a probe",
       false,
       true,
       "06 02 00 00",
       Outcome::kSuccess,
       {"05", "06"},
       "",
       0,
       nullptr},
      {"empty frame to the command",
       false,
       false,
       "06 02 00 00",
       Outcome::kAckTrash,
       {"02 05 11 1E 00 00 00 0A", "15"},
       "00",
       150,
       "Response for other command"},
  };
  for (const OnceRow& row : rows) {
    SCOPED_TRACE(row.name);
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.SetCurrentCommand(0x11);
    link.replies = {H(row.reply)};
    TUFRresult result;
    const auto old = link.OldFraming(row.tcp);
    const Outcome outcome = old->SendRecvOnce(row.probe ? kEnq : kStateFrame, !row.probe,
                                              TOldFraming::kAnswerTimeoutMs, result);
    EXPECT_EQ(outcome, row.outcome);
    std::vector<std::string> sent(row.sent.begin(), row.sent.end());
    EXPECT_EQ(HexList(link.sent), sent);
    EXPECT_EQ(Hex(old->Answer()), row.answer);
    EXPECT_EQ(clock.SleptMs(), row.elapsedMs);
    if (row.warning != nullptr) {
      EXPECT_TRUE(HasLine(*log, kLogWarning, row.warning));
    }
  }
}

TEST(OldProtocol, SendFailureIsReportedWithThePortText) {
  VirtualClock clock;
  auto log = MemoryLog(kLogPhysic, clock);
  ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
  link.SetCurrentCommand(0x11);
  link.failingSends = {0};
  TUFRresult result;
  EXPECT_EQ(link.OldFraming()->SendRecvOnce(kStateFrame, true, 45000, result),
            Outcome::kSendFailed);
  EXPECT_EQ(result.Code(), kLowSendError);
  EXPECT_EQ(result.Message(), "sending 02 05 11 1E 00 00 00 0A");
  EXPECT_TRUE(
      HasLine(*log, kLogWarning, "sending error (fake port error) 02 05 11 1E 00 00 00 0A"));
}

// A device that repeats an answer it already got our ACK for is
// acknowledged right after STX. The transport purges its input before every
// send, so the rest of that repetition is dropped and the attempt ends
// without an answer; the mark is cleared, and the next repetition is read
// in full again.
TEST(OldProtocol, RepeatedAnswerIsAcknowledgedEarly) {
  VirtualClock clock;
  auto log = MemoryLog(kLogPhysic, clock);
  ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
  link.SetCurrentCommand(0x11);
  const Bytes ackAnswer = Cat({H("06"), kStateAnswer});
  link.replies = {ackAnswer, {}, ackAnswer, {}, ackAnswer, {}};
  TUFRresult result;
  const auto old = link.OldFraming();
  EXPECT_EQ(old->SendRecvOnce(kStateFrame, true, 45000, result), Outcome::kSuccess);
  EXPECT_EQ(old->SendRecvOnce(kEnq, false, 330, result), Outcome::kAckTimeout);
  EXPECT_EQ(old->SendRecvOnce(kEnq, false, 330, result), Outcome::kSuccess);
  EXPECT_EQ(HexList(link.sent),
            (std::vector<std::string>{Hex(kStateFrame), "06", "05", "06", "05", "06"}));
  EXPECT_EQ(clock.SleptMs(), 150);
}

struct CommandRow {
  const char* name;
  std::vector<Bytes> replies;
  std::vector<Bytes> sent;
  int32_t code;
  const char* message;
  const char* answer;
  int64_t elapsedMs;
  std::vector<const char*> warnings;  // lines expected at the warning level
};

std::vector<Bytes> Times(int n, const Bytes& b) {
  return std::vector<Bytes>(static_cast<size_t>(n), b);
}

// a, b, a, b ... n times each.
std::vector<Bytes> Alternate(int n, const Bytes& a, const Bytes& b) {
  std::vector<Bytes> out;
  for (int i = 0; i < n; ++i) {
    out.push_back(a);
    out.push_back(b);
  }
  return out;
}

std::vector<Bytes> Join(std::initializer_list<std::vector<Bytes>> parts) {
  std::vector<Bytes> out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(OldProtocol, RetryPhasesOfACommand) {
  const Bytes ackAnswer = Cat({H("06"), kStateAnswer});
  const Bytes ack = H("06");
  const Bytes nak = H("15");
  const Bytes none;
  const Bytes enq = kEnq;
  const Bytes f = kStateFrame;
  const CommandRow rows[] = {
      {"idle device answers at once", {nak, ackAnswer}, {enq, f, ack}, 0, "", "00 05", 0, {}},
      {"silent device: ten probes", {}, Times(10, enq), kLowAnswerTimeout, "NOANSW", "", 3300, {}},
      {"a pending answer is read and acknowledged while probing",
       {ackAnswer, none, nak, Cat({H("06"), OldAnswer(0x11, H("00 07"))})},
       {enq, ack, enq, f, ack},
       0,
       "",
       "00 07",
       0,
       {}},
      // Every second repetition is acknowledged right after its STX; the
      // purge before that ACK drops the rest of the frame (see below).
      {"a device that keeps repeating its answer",
       Alternate(10, ackAnswer, none),
       Alternate(10, enq, ack),
       kLowAnswerTimeout,
       "ACKTO",
       "00 05",
       int64_t{5} * 150,
       {}},
      {"ten probes ending with an answer count as a refusal",
       Join({{none}, Alternate(9, ackAnswer, none)}),
       Join({{enq}, Alternate(9, enq, ack)}),
       kLowSendError,
       "NAK",
       "00 05",
       330 + 4 * 150,
       {}},
      {"probes answered with trash",
       Times(10, H("41")),
       Times(10, enq),
       kLowBadAnswer,
       "BADANSW",
       "",
       1500,
       {}},
      {"probes acknowledged without an answer",
       Times(10, ack),
       Times(10, enq),
       kLowAnswerTimeout,
       "ACKTO",
       "",
       3300,
       {}},
      // A byte other than ACK after the frame (a garbled ACK, or the
      // answer's STX with the ACK lost): the device may have the command,
      // so it is asked with ENQ and its answer taken, never sent twice.
      {"trash instead of ACK: the answer is fetched with ENQ",
       {nak, H("41"), ackAnswer},
       {enq, f, enq, ack},
       0,
       "",
       "00 05",
       150,
       {"SndRcv BADANSW. asking with ENQ"}},
      {"the answer's STX in place of the lost ACK",
       {nak, kStateAnswer, ackAnswer},
       {enq, f, enq, ack},
       0,
       "",
       "00 05",
       150,
       {"SndRcv BADANSW. asking with ENQ"}},
      // NAK to the ENQ: the device holds no answer and never said ACK to
      // the frame, so it did not take it; the frame goes out again.
      {"a frame the device did not take is sent again",
       {nak, none, nak, ackAnswer},
       {enq, f, enq, f, ack},
       0,
       "",
       "00 05",
       330,
       {"SndRcv NOANSW. asking with ENQ", "SndRcv the device holds no answer. send cmd repeated"}},
      {"a refused command is repeated five times",
       Join({{nak}, Times(5, nak)}),
       Join({{enq}, Times(5, f)}),
       kLowSendError,
       "NAK",
       "",
       750,
       {"SndRcv NAK. send cmd repeated"}},
      {"an unanswered command, then recovery without success",
       {nak},
       Join({{enq}, {f}, {enq}, Alternate(9, nak, enq)}),
       kLowAnswerTimeout,
       "NOANSW",
       "",
       330 + 330 + 9 * (200 + 330),
       {"SndRcv NOANSW. asking with ENQ"}},
      {"a lost answer is fetched again with NAK and ENQ",
       {nak, ack, none, ackAnswer},
       {enq, f, nak, enq, ack},
       0,
       "",
       "00 05",
       45000 + 200,
       {"SndRcv ACKTO"}},
      {"an answer with a bad LRC is fetched again, not the command repeated",
       {nak, H("06 02 03 11 00 05 18"), none, none, ackAnswer},
       {enq, f, nak, nak, enq, ack},
       0,
       "",
       "00 05",
       150 + 200,
       {"Received bad CRC", "SndRcv ACKTRASH"}},
      {"a stale answer to another command is refused and ours fetched",
       {nak, Cat({H("06"), OldAnswer(0x12, H("00"))}), none, none, ackAnswer},
       {enq, f, nak, nak, enq, ack},
       0,
       "",
       "00 05",
       150 + 200,
       {"Response for other command", "SndRcv ACKTRASH"}},
  };
  for (const CommandRow& row : rows) {
    SCOPED_TRACE(row.name);
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.replies = row.replies;
    TUFRresult result;
    const bool ok = link.SendCommand(0x11, {}, result);
    EXPECT_EQ(ok, row.code == 0);
    EXPECT_EQ(result.Code(), row.code);
    EXPECT_EQ(result.Message(), row.message);
    EXPECT_EQ(result.Operation(),
              row.code == 0 ? "Команда 11_GET_STATE" : "TLowLvl.SendRecvTriesOld");
    EXPECT_EQ(HexList(link.sent), HexList(row.sent));
    EXPECT_EQ(Hex(link.Answer()), row.answer);
    EXPECT_EQ(clock.SleptMs(), row.elapsedMs);
    for (const char* line : row.warnings)
      EXPECT_TRUE(HasLine(*log, kLogWarning, line)) << line;
    if (row.code != 0) {
      EXPECT_TRUE(HasLine(*log, kLogWarning, row.message));
    }
  }
}

// A link that runs the exchange again after it failed, as the TCP link
// does once it has connected anew.
class ReconnectingLink : public ScriptedLink {
 public:
  using ScriptedLink::ScriptedLink;

 protected:
  bool SendRecv(const Bytes& payload, TUFRresult& result) override {
    return ScriptedLink::SendRecv(payload, result) || ScriptedLink::SendRecv(payload, result);
  }
};

// The device fell silent after the frame (its ACK never came) and the link
// gave up. Coming back, it holds the answer: the second exchange fetches it
// with the probe's ENQ and never sends the frame a second time, even when
// the command before was answered and acknowledged (the early ACK for a
// repeated old answer would cut this one short, and the printer would drop
// it).
TEST(OldProtocol, AfterTheLinkGaveUpTheHeldAnswerIsFetchedNotTheFrameSentAgain) {
  const Bytes ackAnswer = Cat({H("06"), kStateAnswer});
  const Bytes none;
  VirtualClock clock;
  auto log = MemoryLog(kLogPhysic, clock);
  ReconnectingLink link(TLowLvl::kOldProtocol, *log, clock, 30, true);
  // A command answered and acknowledged first; then the probe, the frame,
  // and every NAK and ENQ of the recovery unanswered; coming back, the
  // probe's ENQ brings the held answer.
  link.replies =
      Join({{H("15"), ackAnswer, none}, {H("15"), none}, Times(1 + 9 * 2, none), {ackAnswer}});
  TUFRresult result;
  ASSERT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
  link.sent.clear();
  ASSERT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
  EXPECT_EQ(Hex(link.Answer()), "00 05");
  EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), kStateFrame), 1);
  // The held answer is read whole and acknowledged after it, not cut short
  // by the early ACK meant for an answer acknowledged before.
  EXPECT_EQ(link.sent.back(), H("06"));
  EXPECT_EQ(link.Unread(), 0u);
}

TEST(OldProtocol, SendFailuresEndTheCommandWithCode6) {
  // The probe's ENQ, the command frame, the recovery NAK.
  for (int failing : {0, 1, 2}) {
    SCOPED_TRACE(failing);
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.replies = {H("15"), H("06")};
    link.failingSends = {failing};
    TUFRresult result;
    EXPECT_FALSE(link.SendCommand(0x11, {}, result));
    EXPECT_EQ(result.Code(), kPortOpenError);
    EXPECT_EQ(result.Message(), "Send error");
    EXPECT_EQ(link.sendCalls, failing + 1);
  }
}

TEST(OldProtocol, ExceptionWhileProbingIsRecordedAndProbingGoesOn) {
  VirtualClock clock;
  auto log = MemoryLog(kLogPhysic, clock);
  ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
  link.replies = {H("15"), H("15"), Cat({H("06"), kStateAnswer})};
  link.throwingRecvs = {0};
  TErrorsHistory history(0, clock);
  TUFRresult result(&history);
  EXPECT_TRUE(link.SendCommand(0x11, {}, result)) << result.FullText();
  EXPECT_EQ(HexList(link.sent), HexList({kEnq, kEnq, kStateFrame, H("06")}));
  EXPECT_NE(history.LastErrorsText().find(
                "RecvStrLog Unprocessed exception &quot;scripted failure&quot;, low error:fake "
                "port error"),
            std::string::npos)
      << history.LastErrorsText();
}

TEST(OldProtocol, FrameLengthLimit) {
  // LEN = 1 command byte + 4 password bytes + parameters.
  struct Row {
    size_t parameters;
    bool sent;
  } rows[] = {{245, true} /* LEN 250, 253 bytes */,
              {246, true} /* LEN 251 */,
              {247, false} /* LEN 252 */,
              {400, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parameters);
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.replies = {H("15"), Cat({H("06"), kStateAnswer})};
    TUFRresult result;
    const Bytes parameters(row.parameters, 0x20);
    EXPECT_EQ(link.SendCommand(0x11, parameters, result), row.sent);
    if (row.sent) {
      ASSERT_EQ(link.sent.size(), 3u);
      EXPECT_EQ(link.sent[1].size(), row.parameters + 8);
    } else {
      EXPECT_TRUE(link.sent.empty());
      EXPECT_EQ(result.Code(), kLogicError);
      EXPECT_EQ(
          result.Message().rfind("Превышение длины команды ФР (Команда 11_GET_STATE): 02 ", 0), 0u)
          << result.Message();
      EXPECT_TRUE(HasLine(*log, kLogWarning, result.Message()));
    }
  }
}

TEST(OldProtocol, DeviceErrorAndEmptyAnswer) {
  struct Row {
    Bytes answerFrame;
    int32_t code;
    const char* message;
    bool hint;
  } rows[] = {
      {OldAnswer(0x11, H("4E")), kLogicError, "Ошибка ФР 78 (4Eh) Смена превысила 24 часа", true},
      {OldAnswer(0x11, H("FA 01")), kLogicError, "Ошибка ФР 250 (FAh) Неизвестная ошибка", true},
      {H("02 01 11 10"), kLowBadAnswer, "Пустой ответ ФР", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    VirtualClock clock;
    auto log = MemoryLog(kLogPhysic, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.replies = {H("15"), Cat({H("06"), row.answerFrame})};
    TUFRresult result;
    EXPECT_FALSE(link.SendCommand(0x11, {}, result));
    EXPECT_EQ(result.Code(), row.code);
    EXPECT_EQ(result.Message(), row.message);
    EXPECT_EQ(result.Operation(), "Команда 11_GET_STATE");
    EXPECT_TRUE(HasLine(*log, kLogWarning, row.message));
    EXPECT_EQ(HasLine(*log, kLogWarning, "ИЩИТЕ РЕШЕНИЕ ЗДЕСЬ: doc/kkt-errors.html"), row.hint);
    // The answer stays readable after a device error.
    if (row.hint) {
      EXPECT_EQ(link.bGetAnswData(0), row.answerFrame[3]);
    }
  }
}

TEST(OldProtocol, TrafficLogByLevel) {
  struct Row {
    int32_t level;
    std::vector<std::string> lines;
  } rows[] = {
      {kLogSerial,
       {"-1|протокол ККТ: doc/kkt-protocol.pdf", "-1|руков-во по настройке ККТ: doc/kkt-setup.pdf",
        "3|Send CMD[11h{ЗапросСостоянияККТ}] Пароль[30] => 0205111E0000000A",
        "3|Recv CMD[11h{ЗапросСостоянияККТ}]ANS[00h(Ок)] НомОп[5] <= 020311000517"}},
      {kLogPhysic,
       {"-1|протокол ККТ: doc/kkt-protocol.pdf", "-1|руков-во по настройке ККТ: doc/kkt-setup.pdf",
        "4|Send <ENQ> => 05", "4|Recv <NAK> <= 15",
        "3|Send CMD[11h{ЗапросСостоянияККТ}] Пароль[30] => 02 05 11 1E 00 00 00 0A",
        "4|Recv <ACK> <= 06",
        "3|Recv CMD[11h{ЗапросСостоянияККТ}]ANS[00h(Ок)] НомОп[5] <= 02 03 11 00 05 17",
        "4|Send <ACK> => 06"}},
  };
  for (const Row& row : rows) {
    VirtualClock clock;
    auto log = MemoryLog(row.level, clock);
    ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
    link.replies = {H("15"), Cat({H("06"), kStateAnswer})};
    TUFRresult result;
    EXPECT_TRUE(link.SendCommand(0x11, {}, result));
    EXPECT_EQ(LogLines(*log), row.lines);
  }
}

TEST(OldProtocol, DrainLogsOnlyEndlessTrash) {
  VirtualClock clock;
  auto log = MemoryLog(kLogPhysic, clock);
  ScriptedLink link(TLowLvl::kOldProtocol, *log, clock);
  link.SetCurrentCommand(0x11);
  link.endless = [] { return std::optional<uint8_t>(0x41); };
  TUFRresult result;
  link.OldFraming()->Drain(result);
  EXPECT_EQ(link.recvCalls, 1000);
  EXPECT_TRUE(HasLine(*log, kLogPhysic, "Recv trash <= " + Hex(Bytes(1000, 0x41))));
  EXPECT_EQ(result.Code(), 0);
}

}  // namespace
}  // namespace tessan::test
