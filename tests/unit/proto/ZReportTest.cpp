// The Z report against a printer that prints in virtual time: a long report
// in a shift older than a day, refusals while a print runs, the paper end
// in the middle of the report, and a printer that never closes the shift.
#include <gtest/gtest.h>

#include <limits>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Reports.h"
#include "fpCommon/document/CommonTags.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::FieldStructAnswer;
using test::FnStatusAnswer;
using test::StateAnswer;

class ZReportTest : public ::testing::Test, protected test::PrinterRig {
 protected:
  ZReportTest() {
    host_.Attach(callbacks_);
    link_.Answer(cmd::k2E_GET_FIELD_STRUCT, {FieldStructAnswer(21)});
    link_.Answer(cmd::k1F_GET_TABLE, {{0, ' '}});
    link_.Answer(cmd::k1E_SET_TABLE, {{0}});
    link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7)});
    link_.onCommand = [this](uint32_t code, const Bytes&) { return Answer(code); };
    host_.onDialog = [this] { paperOut_ = false; };
  }

  // The printer: 41 starts a report that prints for printMs_ (the paper may
  // run out paperEndsAtMs_ into it), and the shift closes when it is through.
  std::optional<Bytes> Answer(uint32_t code) {
    const int64_t now = clock_.MonotonicMs();
    switch (code) {
      case cmd::k41_DAILY_Z_REPORT:
        ++zSends_;
        if (refusals_ > 0) {
          --refusals_;
          return Bytes{0x50};
        }
        if (!printing_) {
          printing_ = true;
          leftMs_ = printMs_;
          lastMs_ = now;
        }
        return Bytes{0, 30};
      case cmd::kB0_CONTINUE_PRINT:
        waitingForB0_ = false;
        lastMs_ = now;
        return Bytes{0, 30};
      case cmd::k11_GET_STATE:
        return State(now);
      default:
        return std::nullopt;
    }
  }

  Bytes State(int64_t now) {
    if (!printing_) return StateAnswer(closed_ ? 4 : shiftMode_, 0);
    if (paperOut_) return StateAnswer(shiftMode_, 2);
    if (waitingForB0_) return StateAnswer(shiftMode_, 3);
    const int64_t printed = printMs_ - leftMs_;
    leftMs_ -= now - lastMs_;
    lastMs_ = now;
    if (paperEndsAtMs_ > 0 && printed < paperEndsAtMs_ && printMs_ - leftMs_ >= paperEndsAtMs_) {
      paperEndsAtMs_ = 0;
      paperOut_ = true;
      waitingForB0_ = true;
      return StateAnswer(shiftMode_, 2);
    }
    if (leftMs_ > 0) return StateAnswer(shiftMode_, 4);
    printing_ = false;
    closed_ = true;
    return StateAnswer(4, 0);
  }

  bool TakeZ() {
    const TOperator_Tag cashier(TBinding::Absent("Operator", nullptr));
    return TakeZReport(printer_, cashier, 1, result_);
  }

  test::DialogHost host_;
  uint8_t shiftMode_ = 2;
  int64_t printMs_ = 5000;
  int64_t paperEndsAtMs_ = 0;
  int refusals_ = 0;
  int zSends_ = 0;
  bool printing_ = false;
  bool closed_ = false;
  bool paperOut_ = false;
  bool waitingForB0_ = false;
  int64_t leftMs_ = 0;
  int64_t lastMs_ = 0;
};

// A shift open for more than a day stays in mode 3 while the report prints:
// that is printing, not a paper end, and one report is asked for.
TEST_F(ZReportTest, ALongReportInAShiftOlderThanADayIsAskedForOnce) {
  shiftMode_ = 3;
  printMs_ = 30000;
  ASSERT_TRUE(TakeZ()) << result_.FullText();
  EXPECT_EQ(zSends_, 1);
  EXPECT_TRUE(host_.dialogs.empty());
  EXPECT_GE(clock_.SleptMs(), 30000);
  EXPECT_LE(link_.Count(cmd::k11_GET_STATE) * 1000 / clock_.SleptMs(), 5);
}

// Refused while the printer finishes another print: asked again a second
// apart, not within milliseconds.
TEST_F(ZReportTest, RefusalsAreAskedAgainAfterAPause) {
  refusals_ = 2;
  ASSERT_TRUE(TakeZ()) << result_.FullText();
  EXPECT_EQ(zSends_, 3);
  EXPECT_GE(clock_.SleptMs(), 2000 + 5000);
}

// The paper runs out half-way: the operator is asked once, the printer is
// told to go on, and the report closes the shift without a second one.
TEST_F(ZReportTest, ThePaperEndInTheMiddleAsksTheOperatorOnce) {
  printMs_ = 20000;
  paperEndsAtMs_ = 8000;
  ASSERT_TRUE(TakeZ()) << result_.FullText();
  EXPECT_EQ(zSends_, 1);
  EXPECT_EQ(host_.dialogs.size(), 1u);
  EXPECT_EQ(link_.Count(cmd::kB0_CONTINUE_PRINT), 1);
}

// A printer that refuses the report for minutes: the driver gives up with
// the last refusal, after a span of time rather than a count of tries.
TEST_F(ZReportTest, APrinterThatKeepsRefusingIsGivenUpAfterMinutes) {
  refusals_ = std::numeric_limits<int>::max();
  EXPECT_FALSE(TakeZ());
  EXPECT_EQ(result_.Message(),
            "Ошибка ФР 80 (50h) Идет печать результатов выполнения предыдущей команды");
  EXPECT_GE(clock_.SleptMs(), 3 * 60 * 1000);
  EXPECT_LE(zSends_, 3 * 60 + 2);
  EXPECT_TRUE(host_.dialogs.empty());
}

}  // namespace
}  // namespace tessan
