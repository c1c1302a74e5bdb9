// The typed accessors the protocol layer reads answers with.
#include <gtest/gtest.h>

#include "LinkTestSupport.h"

namespace tessan::test {
namespace {

// A link whose last command 0x11 left the given answer.
class AnswerAccess : public ::testing::Test {
 protected:
  // Each load answers the ENQ with 15 and then sends 06 with the answer frame, so the exchange
  // succeeds and Answer() holds exactly the given bytes.
  void Load(const Bytes& answer) {
    link_.replies = {H("15"), Cat({H("06"), OldAnswer(0x11, answer)})};
    // Clearing what was sent and the send count lets one test load several answers in a row, each
    // starting fresh.
    link_.sent.clear();
    link_.sendCalls = 0;
    TUFRresult result;
    link_.SendCommand(0x11, {}, result);
    ASSERT_EQ(Hex(link_.Answer()), Hex(answer));
  }

  VirtualClock clock_;
  std::unique_ptr<TLog> log_ = MemoryLog(kLogSerial, clock_);
  ScriptedLink link_{TLowLvl::kOldProtocol, *log_, clock_};
};

// Words and double words are little endian: at offset 1 the bytes 01 02 give 0x0201.
TEST_F(AnswerAccess, IntegersAndByteStrings) {
  Load(H("00 01 02 03 04 05 06 07 08 09 0A"));
  EXPECT_EQ(link_.bGetAnswData(0), 0x00);
  EXPECT_EQ(link_.bGetAnswData(10), 0x0A);
  EXPECT_EQ(link_.wGetAnswData(1), 0x0201);
  EXPECT_EQ(link_.wGetAnswData(9), 0x0A09);
  EXPECT_EQ(link_.dwGetAnswData(1), 0x04030201u);
  EXPECT_EQ(link_.dwGetAnswData(7), 0x0A090807u);
  // qwGetAnswData reads up to eight bytes and fewer at the end of the answer, giving 0 when the
  // offset is past it; it never raises.
  EXPECT_EQ(link_.qwGetAnswData(1, 5), 0x0504030201);
  EXPECT_EQ(link_.qwGetAnswData(1, 10), 0x0807060504030201);  // the first 8 of the 10
  EXPECT_EQ(link_.qwGetAnswData(8, 5), 0x0A0908);             // fewer when shorter
  EXPECT_EQ(link_.qwGetAnswData(20, 2), 0);
  // sGetAnswData cuts to what the answer has, returning nothing for an offset at or past its end
  // or a negative one.
  EXPECT_EQ(Hex(link_.sGetAnswData(2, 3)), "02 03 04");
  EXPECT_EQ(Hex(link_.sGetAnswData(9, 5)), "09 0A");
  EXPECT_EQ(Hex(link_.sGetAnswData(11, 1)), "");
  EXPECT_EQ(Hex(link_.sGetAnswData(-1, 3)), "");
}

// Unlike the 64-bit and string readers, the byte, word and double-word readers raise an assertion
// naming the reader and offset when the answer is too short.
TEST_F(AnswerAccess, ShortAnswersRaiseAssertions) {
  Load(H("00 01 02 03"));
  struct Row {
    std::function<void()> read;
    const char* message;
  } rows[] = {
      {[&] { link_.bGetAnswData(4); }, "Device answer data is too short in bGetAnswData(4)"},
      {[&] { link_.bGetAnswData(-1); }, "Device answer data is too short in bGetAnswData(-1)"},
      {[&] { link_.wGetAnswData(3); }, "Device answer data is too short in wGetAnswData(3)"},
      {[&] { link_.dwGetAnswData(1); }, "Device answer data is too short in dwGetAnswData(1)"},
  };
  for (const Row& row : rows) {
    try {
      row.read();
      ADD_FAILURE() << row.message;
    } catch (const TAssertion& e) {
      EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
      EXPECT_EQ(e.Source(), "Tessan.drv/uLowLvl");
    }
  }
  // Reads that end exactly at the last byte succeed.
  EXPECT_EQ(link_.wGetAnswData(2), 0x0302);
  EXPECT_EQ(link_.dwGetAnswData(0), 0x03020100u);
}

TEST_F(AnswerAccess, DatesAndTimes) {
  const TDateTime dateTime = EncodeDateTime({2026, 12, 5, 13, 45, 30, 0});
  const TDateTime minute = EncodeDateTime({2026, 12, 5, 13, 45, 0, 0});
  const TDateTime date = EncodeDateTime({2026, 12, 5, 0, 0, 0, 0});
  // Device order day, month, year; the fiscal storage's order year, month, day.
  Load(H("00 05 0C 1A 0D 2D 1E"));
  EXPECT_EQ(link_.GetAnswDateTime(1, true), dateTime);
  // With false the seconds byte is not read and the time stops at the minute.
  EXPECT_EQ(link_.GetAnswDateTime(1, false), minute);
  EXPECT_EQ(link_.GetAnswDate(1), date);
  EXPECT_EQ(link_.GetAnswDateTime(2, true), std::nullopt);  // only 5 bytes left
  Load(H("00 1A 0C 05 0D 2D"));
  // The fiscal storage reads year, month, day, hour and minute, five bytes in all, so offset 2
  // leaves too few.
  EXPECT_EQ(link_.GetAnswFNDateTime(1), minute);
  EXPECT_EQ(link_.GetAnswFNDateTime(2), std::nullopt);
  // Impossible values give no date rather than one rolled over into the next month or day.
  Load(H("00 05 0D 1A 18 00 00"));  // month 13, hour 24
  EXPECT_EQ(link_.GetAnswDate(1), std::nullopt);
  EXPECT_EQ(link_.GetAnswDateTime(1, true), std::nullopt);
  Load(H("00 1F 04 1A"));  // 31 April
  EXPECT_EQ(link_.GetAnswDate(1), std::nullopt);
}

}  // namespace
}  // namespace tessan::test
