// A confused or hostile device: random bytes, damaged and truncated frames,
// wrong lengths, answers to other commands and endless trash. Whatever
// arrives, a command ends within the bounded timeouts with a link result.
#include <gtest/gtest.h>

#include <random>

#include "LinkTestSupport.h"

namespace tessan::test {
namespace {

Bytes RandomBytes(std::mt19937& rng, size_t maxSize) {
  Bytes out(rng() % (maxSize + 1));
  for (auto& b : out)
    b = static_cast<uint8_t>(rng());
  return out;
}

// An answer frame, mostly to the command under way.
Bytes Frame(std::mt19937& rng, uint8_t protocol, uint32_t command, uint16_t sequence) {
  static constexpr uint32_t kCodes[] = {0x11, 0x12, 0xFF01, 0xFF02, 0x80};
  const uint32_t code = rng() % 3 != 0 ? command : kCodes[rng() % 5];
  Bytes data = RandomBytes(rng, 24);
  if (rng() % 2 == 0 && !data.empty()) data[0] = 0;  // often a success code
  if (protocol == TLowLvl::kOldProtocol) {
    return Cat({rng() % 4 == 0 ? Bytes{} : H("06"), OldAnswer(code, data)});
  }
  // Mostly the number of the frame it answers (the i-th send carries i + 1).
  return AltAnswer(code, rng() % 4 != 0 ? sequence : static_cast<uint16_t>(rng() % 6), data);
}

// One reply of the device to something the driver sent.
Bytes RandomReply(std::mt19937& rng, uint8_t protocol, uint32_t command, uint16_t sequence) {
  static constexpr uint8_t kSpecial[] = {0x02, 0x05, 0x06, 0x15, 0x8F, 0x9F, 0x81, 0x83, 0xFF};
  switch (rng() % 11) {
    case 0:
      return {};
    case 1:
      return RandomBytes(rng, 40);
    case 2: {
      Bytes out(rng() % 4 + 1);
      for (auto& b : out)
        b = kSpecial[rng() % std::size(kSpecial)];
      return out;
    }
    case 3:
    case 4:
      return H("15");
    case 5:
    case 6:
    case 7:
      return Frame(rng, protocol, command, sequence);
    case 8: {  // cut short
      Bytes f = Frame(rng, protocol, command, sequence);
      f.resize(rng() % (f.size() + 1));
      return f;
    }
    case 9: {  // one byte damaged
      Bytes f = Frame(rng, protocol, command, sequence);
      f[rng() % f.size()] = static_cast<uint8_t>(rng());
      return f;
    }
    default: {  // a wrong length
      Bytes f = Frame(rng, protocol, command, sequence);
      const size_t at = protocol == TLowLvl::kOldProtocol && f.size() > 2 && f[0] == 0x06 ? 2 : 1;
      if (at < f.size()) f[at] = static_cast<uint8_t>(rng());
      return Cat({RandomBytes(rng, 3), f});
    }
  }
}

TEST(Garbage, EveryCommandEndsWithinItsBounds) {
  // Worst case of the old protocol: ten probes, five command attempts and
  // ten recoveries, each waiting its full timeouts and a whole frame body.
  const int64_t kOldBoundMs = 10 * (330 + 330 + 330 + 257 * 150 + 150) +
                              5 * (330 + 330 + 45000 + 257 * 150 + 150) +
                              10 * (200 + 330 + 330 + 330 + 257 * 150 + 150);
  const int64_t kAltBoundMs = 3 * (2000 + 200);
  for (uint8_t protocol : {TLowLvl::kOldProtocol, TLowLvl::kAltProtocol}) {
    int successes = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
      SCOPED_TRACE(::testing::Message() << "protocol " << int(protocol) << " seed " << seed);
      std::mt19937 rng(seed);
      VirtualClock clock;
      auto log = MemoryLog(kLogWarning, clock);
      ScriptedLink link(protocol, *log, clock);
      const uint32_t code = seed % 3 == 0 ? 0xFF01 : 0x11;
      for (int i = 0; i < 80; ++i)
        link.replies.push_back(RandomReply(rng, protocol, code, static_cast<uint16_t>(i + 1)));
      if (seed % 8 == 0) {
        // Endless trash once the script is used up.
        link.endless = [&rng] { return std::optional<uint8_t>(static_cast<uint8_t>(rng())); };
      }
      TUFRresult result;
      const bool ok = link.SendCommand(code, H("01 02"), result);
      static const std::set<int32_t> kLinkCodes = {0,
                                                   kPortOpenError,
                                                   kLowSendError,
                                                   kLowAnswerTimeout,
                                                   kLowBadAnswer,
                                                   kLowInternalError,
                                                   kLogicError};
      EXPECT_TRUE(kLinkCodes.count(result.Code()) != 0) << result.FullText();
      EXPECT_EQ(ok, result.Code() == 0);
      if (ok) {
        ++successes;
        ASSERT_FALSE(link.Answer().empty());
        EXPECT_EQ(link.Answer()[0], 0);
      }
      EXPECT_LE(clock.SleptMs(), protocol == TLowLvl::kOldProtocol ? kOldBoundMs : kAltBoundMs);
      EXPECT_LE(link.recvCalls, 400000);
    }
    // The script must reach the good paths too, not only the failures.
    EXPECT_GT(successes, 20) << int(protocol);
    EXPECT_LT(successes, 380) << int(protocol);
  }
}

}  // namespace
}  // namespace tessan::test
