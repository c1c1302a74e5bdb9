// Fault injection: the text form, reproducibility with a seed, and what
// each kind does to the exchange in both protocols.
#include <gtest/gtest.h>

#include "EmuTestSupport.h"

namespace tessan::emu::test {
namespace {

FaultRule Parse(const std::string& text) {
  std::string error;
  auto rule = ParseFault(text, error);
  EXPECT_TRUE(rule) << text << ": " << error;
  return rule.value_or(FaultRule{});
}

TEST(FaultRules, ParseAndCanonicalText) {
  const struct {
    const char* text;
    const char* canonical;
  } good[] = {
      {"corrupt:rate=0.02", "corrupt:rate=0.02"},
      {"lose-answer:frame=5", "lose-answer:frame=5"},
      {"delay:frame=2,ms=450", "delay:frame=2,ms=450"},
      {"stall:rate=1", "stall:rate=1,ms=3000"},
      {"trash:rate=0.5,bytes=9,count=3", "trash:rate=0.5,bytes=9,count=3"},
      {"nak:frame=1,cmd=ff01", "nak:frame=1,cmd=FF01"},
      {"close:frame=1,cmd=0x11", "close:frame=1,cmd=11"},
      {"mute:frame=1,cmd=FF45", "mute:frame=1,cmd=FF45,ms=30000"},
      {"refuse:frame=2,cmd=ff46,code=0x33", "refuse:frame=2,cmd=FF46,code=33"},
      {"lose-ack:frame=1,cmd=FF45", "lose-ack:frame=1,cmd=FF45"},
      {"garble-ack:rate=0.5,count=2", "garble-ack:rate=0.5,count=2,byte=FE"},
      {"garble-ack:frame=3,byte=0x15", "garble-ack:frame=3,byte=15"},
      {"short-answer:frame=1,cmd=FF45", "short-answer:frame=1,cmd=FF45,bytes=1"},
      {"long-answer:rate=1,bytes=7", "long-answer:rate=1,bytes=7"},
  };
  for (const auto& g : good)
    EXPECT_EQ(Parse(g.text).Text(), g.canonical);

  const char* bad[] = {
      "explode:rate=0.1",
      "drop",
      "drop:frame=1,rate=0.5",
      "drop:rate=0",
      "drop:rate=1.5",
      "drop:rate=abc",
      "drop:frame=0",
      "drop:frame=-1",
      "drop:frame=1,cmd=12345",
      "drop:frame=1,colour=red",
      "delay:frame=1,ms=0",
      "drop:frame",
      "refuse:frame=1",
      "refuse:frame=1,code=0",
      "refuse:frame=1,code=1FF",
      "drop:frame=1,code=33",
      "garble-ack:frame=1,byte=06",
      "garble-ack:frame=1,byte=100",
      "lose-ack:frame=1,byte=FE",
  };
  for (const char* b : bad) {
    std::string error;
    EXPECT_FALSE(ParseFault(b, error)) << b;
    EXPECT_FALSE(error.empty()) << b;
  }
}

// The traffic of a busy driver: 40 old-protocol exchanges, each acknowledged.
std::vector<Output> RunTraffic(uint64_t seed) {
  Rig rig(ProtocolChoice::kAuto, seed);
  for (const char* f : {"corrupt:rate=0.3", "drop:rate=0.2", "trash:rate=0.2", "delay:rate=0.2"}) {
    rig.emu.Faults().Add(Parse(f));
  }
  std::vector<Output> outputs;
  for (int i = 0; i < 40; ++i) {
    outputs.push_back(rig.Feed(OldFrame(Request(i % 2 ? 0x11 : 0xFF01, kAdmin))));
    rig.Send({ACK});
  }
  return outputs;
}

bool SameOutputs(const std::vector<Output>& a, const std::vector<Output>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto& sa = a[i].Steps();
    const auto& sb = b[i].Steps();
    if (sa.size() != sb.size()) return false;
    for (size_t j = 0; j < sa.size(); ++j) {
      if (sa[j].kind != sb[j].kind || sa[j].bytes != sb[j].bytes ||
          sa[j].pauseMs != sb[j].pauseMs) {
        return false;
      }
    }
  }
  return true;
}

TEST(FaultInjection, SameSeedSameFaultsOtherSeedOtherFaults) {
  const auto first = RunTraffic(42);
  EXPECT_TRUE(SameOutputs(first, RunTraffic(42)));
  EXPECT_FALSE(SameOutputs(first, RunTraffic(43)));

  Rig clean;
  const Bytes cleanAnswer = clean.Send(OldFrame(Request(0xFF01, kAdmin)));
  int damaged = 0;
  for (const Output& o : first)
    damaged += o.Steps().size() > 1 || o.AllBytes().size() != cleanAnswer.size();
  EXPECT_GT(damaged, 0);
}

TEST(FaultInjection, FrameCountsFromWhenTheFaultWasSetAndFiresOnce) {
  Rig rig;
  rig.Send(OldFrame(Request(0x13, kAdmin)));  // before the fault: not counted
  rig.Send({ACK});
  rig.emu.Faults().Add(Parse("nak:frame=2"));
  for (int i = 1; i <= 4; ++i) {
    const Bytes reply = rig.Send(OldFrame(Request(0x13, kAdmin)));
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply[0], i == 2 ? NAK : ACK) << "frame " << i;
    rig.Send({ACK});
  }
  EXPECT_EQ(rig.Stats().Executed(0x13), 4u);  // 5 sent, the refused one not run
  EXPECT_EQ(rig.emu.Faults().List()[0].fired, 1u);
  EXPECT_EQ(rig.Stats().faultsFired, 1u);
}

TEST(FaultInjection, CommandFilter) {
  Rig rig;
  rig.emu.Faults().Add(Parse("lose-answer:frame=1,cmd=FC"));
  EXPECT_GT(rig.Send(OldFrame(Request(0x11, kAdmin))).size(), 1u);
  rig.Send({ACK});
  EXPECT_EQ(rig.Send(OldFrame(Request(0xFC, std::nullopt))), Bytes{ACK});
}

TEST(FaultInjection, LostAnswerStaysPendingInBothProtocols) {
  {
    SCOPED_TRACE("old: fetched with ENQ");
    Rig rig;
    rig.emu.Faults().Add(Parse("lose-answer:frame=1"));
    EXPECT_EQ(rig.Send(OldFrame(Request(0x13, kAdmin))), Bytes{ACK});
    EXPECT_EQ(rig.Send({ENQ}), (Bytes{ACK, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
  }
  {
    SCOPED_TRACE("alt: fetched with the same sequence number");
    Rig rig;
    rig.emu.Faults().Add(Parse("lose-answer:frame=1"));
    const Bytes request = AltFrame(9, Request(0x13, kAdmin));
    EXPECT_TRUE(rig.Send(request).empty());
    EXPECT_EQ(rig.Send(request), AltFrame(9, {0x13, 0x00, 0x1E}));
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
  }
}

TEST(FaultInjection, RefusedClosedAndStalledRequestsAreNotExecuted) {
  {
    SCOPED_TRACE("nak in the alternative protocol: silence");
    Rig rig;
    rig.emu.Faults().Add(Parse("nak:frame=1"));
    EXPECT_TRUE(rig.Send(AltFrame(1, Request(0x13, kAdmin))).empty());
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
  }
  {
    SCOPED_TRACE("close");
    Rig rig;
    rig.emu.Faults().Add(Parse("close:frame=1"));
    const Output out = rig.Feed(OldFrame(Request(0x13, kAdmin)));
    EXPECT_TRUE(out.HasClose());
    EXPECT_TRUE(out.AllBytes().empty());
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
  }
  {
    SCOPED_TRACE("stall: deaf until the time is up");
    Rig rig;
    rig.emu.Faults().Add(Parse("stall:frame=1,ms=500"));
    EXPECT_TRUE(rig.Send(OldFrame(Request(0x13, kAdmin))).empty());
    rig.nowMs += 499;
    EXPECT_TRUE(rig.Send({ENQ}).empty());
    rig.nowMs += 1;
    EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
  }
}

// A muted printer executes the request and then hears and says nothing, on
// every connection, until the time is up; the answer waits for the usual
// ways of fetching it again.
TEST(FaultInjection, MuteExecutesThenSilencesEveryConnection) {
  {
    SCOPED_TRACE("old protocol: not even the ACK");
    Rig rig;
    rig.emu.Faults().Add(Parse("mute:frame=1,ms=5000"));
    EXPECT_TRUE(rig.Send(OldFrame(Request(0x13, kAdmin))).empty());
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
    auto other = rig.emu.NewSession();  // a reconnection hears nothing either
    EXPECT_TRUE(other->Receive(Bytes{ENQ}, rig.nowMs + 4999).AllBytes().empty());
    EXPECT_NE(rig.emu.Control("get silent"), "0\nok\n");
    rig.nowMs += 5000;
    EXPECT_EQ(rig.Send({ENQ}), (Bytes{ACK, 0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
  }
  {
    SCOPED_TRACE("alternative protocol: the repeat after the silence gets the answer");
    Rig rig;
    rig.emu.Faults().Add(Parse("mute:frame=1,ms=5000"));
    const Bytes request = AltFrame(3, Request(0x13, kAdmin));
    EXPECT_TRUE(rig.Send(request).empty());
    rig.nowMs += 2000;
    EXPECT_TRUE(rig.Send(request).empty());
    ASSERT_EQ(rig.emu.Control("set silent 0"), "ok\n");
    EXPECT_EQ(rig.Send(request), AltFrame(3, {0x13, 0x00, 0x1E}));
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);
  }
}

// A lost or garbled ACK is the line's fault, not the printer's: the request
// ran and its answer goes out and stays pending as usual. Draining and ENQ
// fetch it without running the command again; sending the request again
// runs it again, as the old protocol has no way to tell a repeat.
TEST(FaultInjection, LostOrGarbledAckLeavesTheAnswerPending) {
  const Bytes answer{0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E};
  const struct {
    const char* fault;
    Bytes inPlaceOfAck;
  } cases[] = {
      {"lose-ack:frame=1", {}},
      {"garble-ack:frame=1", {kDefaultGarbledAck}},
      {"garble-ack:frame=1,byte=15", {NAK}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Rig rig;
    rig.emu.Faults().Add(Parse(c.fault));
    const Bytes request = OldFrame(Request(0x13, kAdmin));
    Bytes expected = c.inPlaceOfAck;
    expected.insert(expected.end(), answer.begin(), answer.end());
    EXPECT_EQ(rig.Send(request), expected);
    EXPECT_EQ(rig.Stats().faultsFired, 1u);

    Bytes again{ACK};
    again.insert(again.end(), answer.begin(), answer.end());
    EXPECT_EQ(rig.Send({ENQ}), again);
    EXPECT_EQ(rig.Send({ENQ}), again);
    EXPECT_EQ(rig.Stats().Executed(0x13), 1u);

    EXPECT_EQ(rig.Send(request), again) << "the fault fired once";
    EXPECT_EQ(rig.Stats().Executed(0x13), 2u) << "a repeated request is a new command";
    rig.Send({ACK});
    EXPECT_EQ(rig.Send({ENQ}), Bytes{NAK});
  }
}

TEST(FaultInjection, AckFaultsNeverFireInTheAlternativeProtocol) {
  Rig rig;
  rig.emu.Faults().Add(Parse("lose-ack:frame=1"));
  rig.emu.Faults().Add(Parse("garble-ack:rate=1"));
  EXPECT_EQ(rig.Send(AltFrame(1, Request(0x13, kAdmin))), AltFrame(1, {0x13, 0x00, 0x1E}));
  EXPECT_EQ(rig.Stats().faultsFired, 0u);
  // frame=K counts old-protocol frames only: the next one is the first.
  EXPECT_EQ(rig.Send(OldFrame(Request(0x13, kAdmin))), (Bytes{0x02, 0x03, 0x13, 0x00, 0x1E, 0x0E}));
  EXPECT_EQ(rig.Stats().faultsFired, 2u);
}

// "Clear every fault" leaves no fault running either: a silence and a stall
// end with it, and the printer answers at once.
TEST(FaultInjection, ClearingEveryFaultEndsSilencesAndStalls) {
  for (const char* fault : {"mute:frame=1,ms=60000", "stall:frame=1,ms=60000"}) {
    SCOPED_TRACE(fault);
    Rig rig;
    rig.emu.Faults().Add(Parse(fault));
    rig.emu.Faults().Add(Parse("nak:frame=5"));
    rig.Send(OldFrame(Request(0x13, kAdmin)));
    rig.nowMs += 1000;
    ASSERT_TRUE(rig.Send({ENQ}).empty());
    ASSERT_EQ(rig.emu.Control("fault clear all"), "ok\n");
    EXPECT_FALSE(rig.Send({ENQ}).empty());
    EXPECT_EQ(rig.emu.Control("fault list"), "ok\n");
    EXPECT_EQ(rig.emu.Control("get silent"), "0\nok\n");
  }
}

TEST(FaultInjection, RefuseAnswersWithTheDeviceErrorUnexecuted) {
  for (bool alt : {false, true}) {
    SCOPED_TRACE(alt ? "alternative" : "old");
    Rig rig;
    rig.emu.Faults().Add(Parse("refuse:frame=1,cmd=8D,code=4E"));
    const Bytes request = Request(0x8D, kAdmin, {0x00});
    const Bytes reply = alt ? rig.Send(AltFrame(1, request)) : rig.Send(OldFrame(request));
    EXPECT_EQ(reply, alt ? AltFrame(1, {0x8D, 0x4E}) : (Bytes{ACK, 0x02, 0x02, 0x8D, 0x4E, 0xC1}));
    EXPECT_EQ(rig.Stats().ExecutedTotal(), 0u);
    EXPECT_EQ(rig.State().ModeNumber(), modes::kShiftClosed);
  }
}

// An answer shorter or longer than its layout travels in a sound frame, in
// both framings, and is what the printer holds for a repeat; a refusal
// keeps its shape.
TEST(FaultInjection, ShortAndLongAnswersAreWellFramed) {
  const struct {
    const char* fault;
    Bytes answer;  // 13 answers the operator number, 30
  } cases[] = {
      {"short-answer:frame=1", {0x13, 0x00}},
      {"long-answer:frame=1,bytes=2", {0x13, 0x00, 0x1E, 0xA5, 0xA5}},
      {"short-answer:frame=1,bytes=9", {0x13, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Rig old;
    old.emu.Faults().Add(Parse(c.fault));
    const Bytes framed = OldFrame(c.answer);
    Bytes expected{ACK};
    expected.insert(expected.end(), framed.begin(), framed.end());
    EXPECT_EQ(old.Send(OldFrame(Request(0x13, kAdmin))), expected);
    EXPECT_EQ(old.Send({ENQ}), expected) << "held as it went out";
    Rig alt;
    alt.emu.Faults().Add(Parse(c.fault));
    const Bytes request = AltFrame(4, Request(0x13, kAdmin));
    EXPECT_EQ(alt.Send(request), AltFrame(4, c.answer));
    EXPECT_EQ(alt.Send(request), AltFrame(4, c.answer)) << "the repeat of the sequence number";
    EXPECT_EQ(alt.Stats().Executed(0x13), 1u);
  }
  Rig refused;
  refused.emu.Faults().Add(Parse("refuse:frame=1,cmd=13,code=50"));
  refused.emu.Faults().Add(Parse("long-answer:frame=1"));
  EXPECT_EQ(refused.Send(AltFrame(1, Request(0x13, kAdmin))), AltFrame(1, {0x13, 0x50}));
}

TEST(FaultInjection, ByteFaultsDamageOnlyTheAnswerFrame) {
  Rig clean;
  const Bytes good = clean.Send(OldFrame(Request(0x11, kAdmin)));  // ACK + frame
  const auto run = [](const std::string& fault) {
    Rig rig;
    rig.emu.Faults().Add(Parse(fault));
    return rig.Feed(OldFrame(Request(0x11, kAdmin)));
  };

  const Bytes corrupt = run("corrupt:frame=1").AllBytes();
  ASSERT_EQ(corrupt.size(), good.size());
  EXPECT_EQ(corrupt[0], ACK);
  int differing = 0;
  for (size_t i = 0; i < good.size(); ++i)
    differing += corrupt[i] != good[i];
  EXPECT_EQ(differing, 1);

  const Bytes dropped = run("drop:frame=1").AllBytes();
  EXPECT_EQ(dropped.size(), good.size() - 1);
  EXPECT_EQ(dropped[0], ACK);

  const Output delayed = run("delay:frame=1,ms=700");
  ASSERT_EQ(delayed.Steps().size(), 3u);
  EXPECT_EQ(delayed.Steps()[1].kind, OutStep::Kind::kPause);
  EXPECT_EQ(delayed.Steps()[1].pauseMs, 700);
  EXPECT_GT(delayed.Steps()[0].bytes.size(), 1u) << "the gap is inside the frame, after the ACK";
  EXPECT_EQ(delayed.AllBytes(), good);

  const Bytes trashed = run("trash:frame=1,bytes=5").AllBytes();
  ASSERT_EQ(trashed.size(), good.size() + 5);
  EXPECT_EQ(trashed[0], ACK);
  EXPECT_NE(trashed[1], 0x02) << "garbage never starts like a frame";
  EXPECT_EQ(Bytes(trashed.begin() + 6, trashed.end()), Bytes(good.begin() + 1, good.end()));
}

}  // namespace
}  // namespace tessan::emu::test
