// Both framings from the driver's side of the wire: what the printer answers
// to each byte sequence.
#include <gtest/gtest.h>

#include <algorithm>

#include "EmuTestSupport.h"

namespace tessan::emu::test {
namespace {

TEST(Checksums, KnownValues) {
  const Bytes text = ToBytes("123456789");
  EXPECT_EQ(Crc16(text), 0x29B1);
  EXPECT_EQ(Crc16(Bytes{}), 0xFFFF);
  EXPECT_EQ(Lrc(Bytes{0x03, 0x11, 0x00, 0x05}), 0x17);
  EXPECT_EQ(Lrc(Bytes{}), 0);
}

// --- old protocol ---------------------------------------------------------

TEST(OldProtocol, BeepIsAckedAndAnsweredByteExact) {
  Rig rig;
  EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});  // idle
  const Bytes request = OldFrame(Request(0x13, kAdmin));
  EXPECT_EQ(request, (Bytes{0x02, 0x05, 0x13, 0x1E, 0x00, 0x00, 0x00, 0x08}));
  // ACK, then STX, LEN 3, command 13, error 0, operator 30, LRC 03^13^00^1E.
  EXPECT_EQ(rig.Send(request), (Bytes{ACK, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
  EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
}

TEST(OldProtocol, UnacknowledgedAnswerIsRepeatedOnEnqUntilAck) {
  Rig rig;
  Bytes answer = rig.Send(OldFrame(Request(0x11, kAdmin)));
  ASSERT_GE(answer.size(), 2u);
  ASSERT_EQ(answer[0], ACK);
  answer.erase(answer.begin());

  Bytes repeat{ACK};
  repeat.insert(repeat.end(), answer.begin(), answer.end());
  EXPECT_EQ(rig.Send({ENQ}), repeat);
  // A NAK from the driver keeps the answer pending for the next ENQ.
  EXPECT_TRUE(rig.Send({NAK}).empty());
  EXPECT_EQ(rig.Send({ENQ}), repeat);
  EXPECT_TRUE(rig.Send({ACK}).empty());
  EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});

  EXPECT_EQ(rig.Stats().Executed(0x11), 1u);
  EXPECT_EQ(rig.Stats().answersResent, 2u);
}

TEST(OldProtocol, DamagedFramesAreRefusedWithNak) {
  struct Case {
    const char* name;
    Bytes frame;
  };
  Bytes badLrc = OldFrame(Request(0x11, kAdmin));
  badLrc.back() ^= 0x01;
  const Case cases[] = {
      {"bad LRC", badLrc},
      {"empty frame", {0x02, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_EQ(rig.Send(c.frame), Bytes{NAK});
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
    EXPECT_EQ(rig.Stats().badFrames, 1u);
  }
}

TEST(OldProtocol, FrameArrivingByteByByteAndTwoByteCommandEcho) {
  Rig rig;
  Bytes got;
  for (uint8_t b : OldFrame(Request(0xFF01, kAdmin))) {
    const Bytes part = rig.Send({b});
    got.insert(got.end(), part.begin(), part.end());
  }
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], ACK);
  EXPECT_EQ(got[1], 0x02);
  EXPECT_EQ(got[3], 0xFF);  // both command bytes echoed, then error 0
  EXPECT_EQ(got[4], 0x01);
  EXPECT_EQ(got[5], 0x00);
  EXPECT_EQ(got[2], got.size() - 4);  // LEN covers the body between LEN and LRC
}

TEST(OldProtocol, StalledPartialFrameIsAbandoned) {
  Rig rig;
  rig.Send({0x02, 0x05, 0x11});
  rig.nowMs += kDefaultFrameTimeoutMs + 1;
  // Were the partial frame still open, this ENQ would be taken as data.
  EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});
  EXPECT_EQ(rig.Stats().badFrames, 1u);
}

// --- alternative protocol -------------------------------------------------

TEST(AltProtocol, AnswerCarriesTheRequestsSequenceNumber) {
  Rig rig;
  const Bytes answer = rig.Send(AltFrame(0x1234, Request(0x13, kAdmin)));
  EXPECT_EQ(answer, AltFrame(0x1234, {0x13, 0x00, 0x1E}));
}

TEST(AltProtocol, RepeatedSequenceNumberGetsStoredAnswerWithoutExecuting) {
  Rig rig;
  const Bytes request = AltFrame(7, Request(0x28, kAdmin, {0x00}));
  const Bytes first = rig.Send(request);
  rig.State().mechanism.flags = 0;  // would show if the drawer command ran again
  EXPECT_EQ(rig.Send(request), first);
  EXPECT_EQ(rig.Stats().Executed(0x28), 1u);
  EXPECT_EQ(rig.Stats().answersResent, 1u);
  EXPECT_EQ(rig.State().mechanism.flags, 0);

  // The next number is a new command.
  rig.Send(AltFrame(8, Request(0x28, kAdmin, {0x00})));
  EXPECT_EQ(rig.Stats().Executed(0x28), 2u);
  // The same number with other bytes is not a repeat: it runs.
  rig.Send(AltFrame(8, Request(0x13, kAdmin)));
  EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
}

TEST(AltProtocol, StuffingBothWays) {
  Rig rig;
  // Operator 5's password and the sequence number hold the start and escape
  // bytes, so the request must be unstuffed and the answer stuffed.
  rig.State().tables.SetNumber(tables::kOperators, 5, tables::kOperatorPassword, 0x9F8F);
  const Bytes request = AltFrame(0x8F, Request(0x1F, 0x9F8F, {0x02, 0x05, 0x00, 0x01}));
  const Bytes stuffedPassword{0x9F, 0x81, 0x9F, 0x83, 0x00, 0x00};
  ASSERT_NE(
      std::search(request.begin(), request.end(), stuffedPassword.begin(), stuffedPassword.end()),
      request.end());
  const Bytes answer = rig.Send(request);
  EXPECT_EQ(answer, AltFrame(0x8F, {0x1F, 0x00, 0x8F, 0x9F, 0x00, 0x00}));
  // Nothing but the start byte travels as a raw 0x8F.
  EXPECT_EQ(std::count(answer.begin(), answer.end(), 0x8F), 1);
}

TEST(AltProtocol, DamagedFramesGetNoAnswerAndTheNextFrameIsServed) {
  Bytes badCrc = AltFrame(3, Request(0x11, kAdmin));
  badCrc.back() ^= 0x01;
  Bytes truncated = AltFrame(3, Request(0x11, kAdmin));
  truncated.resize(truncated.size() - 3);  // a new start byte cuts it short
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"bad CRC", badCrc},
      {"LEN 1", {0x8F, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"bad escape", {0x8F, 0x9F, 0x00}},
      {"cut by a new start", truncated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_TRUE(rig.Send(c.bytes).empty());
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
    const Bytes answer = rig.Send(AltFrame(4, Request(0x13, kAdmin)));
    EXPECT_EQ(answer, AltFrame(4, {0x13, 0x00, 0x1E}));
    EXPECT_EQ(rig.Stats().badFrames, 1u) << "counted once";
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 1u);
  }
}

TEST(ProtocolChoice, AutoFollowsWhatArrivesAndFixedChoiceIgnoresTheOther) {
  Rig rig;
  EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});
  EXPECT_EQ(rig.link->ActiveProtocol(), std::string("old"));
  EXPECT_FALSE(rig.Send(AltFrame(1, Request(0x13, kAdmin))).empty());
  EXPECT_EQ(rig.link->ActiveProtocol(), std::string("alt"));
  EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});

  Rig oldOnly(ProtocolChoice::kOld);
  // 0x8F and the rest are line noise to an old-protocol printer.
  EXPECT_TRUE(oldOnly.Send(AltFrame(1, Request(0x13, kAdmin))).empty());
  Rig altOnly(ProtocolChoice::kAlt);
  EXPECT_TRUE(altOnly.Send({ENQ}).empty());
  EXPECT_TRUE(altOnly.Send(OldFrame(Request(0x13, kAdmin))).empty());
  EXPECT_EQ(altOnly.Stats().ExecutedTotal(), 0u);
}

}  // namespace
}  // namespace tessan::emu::test
