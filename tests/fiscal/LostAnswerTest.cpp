// Lost answers: the printer carries out the close, an item or the shift
// opening, and its answer never arrives. Either the link fetches it again,
// or the link gives up (the printer falls silent) and the host hears of a
// failure and repeats the same document once the printer answers again.
// Either way the host's final result and the journal agree, and the repeat
// never makes a second fiscal document.
#include <gtest/gtest.h>

#include "FiscalTestSupport.h"
#include "base/Text.h"

namespace tessan::test {
namespace {

constexpr int32_t kLostDevice = 63;

struct LostCase {
  const char* name;  // also the test's name
  Route route;
  const char* fault;
  bool shiftOpen;   // the shift is open before the receipt
  bool firstFails;  // the host hears of a failure first and repeats the receipt
};

// A mute lasts a minute: longer than the driver's link tries on any route;
// the test ends it once the host has its answer.
const LostCase kCases[] = {
    {"CloseFetchedAgain", {Transport::kTcp, 1}, "lose-answer:frame=1,cmd=FF45", true, false},
    {"ItemFetchedAgain", {Transport::kSerial, 1}, "lose-answer:frame=1,cmd=FF46", true, false},
    {"ShiftOpeningFetchedAgain", {Transport::kTcp, 1}, "lose-answer:frame=1,cmd=E0", false, false},
    // Silent for a minute: the link gives up on every route, and the
    // printer cannot even be asked what became of the command.
    {"CloseLinkGivesUp", {Transport::kSerial, 0}, "mute:frame=1,cmd=FF45,ms=60000", true, true},
    {"ItemLinkGivesUp", {Transport::kSerial, 1}, "mute:frame=1,cmd=FF46,ms=60000", true, true},
    {"ShiftOpeningLinkGivesUp",
     {Transport::kSerial, 0},
     "mute:frame=1,cmd=E0,ms=60000",
     false,
     true},
    // Silent for 7 s: the old protocol's link over TCP gives up on the
    // connection after about 5.6 s, connects anew and asks with ENQ for
    // the answer the printer holds (about 3.3 s more), never sending the
    // command a second time; the printer is back within that second round.
    {"CloseFetchedAfterReconnect",
     {Transport::kTcp, 0},
     "mute:frame=1,cmd=FF45,ms=7000",
     true,
     false},
    {"ItemFetchedAfterReconnect",
     {Transport::kTcp, 0},
     "mute:frame=1,cmd=FF46,ms=7000",
     true,
     false},
};

void PrintTo(const LostCase& c, std::ostream* os) {
  *os << c.name << " over " << RouteName(c.route);
}

class LostAnswers : public ::testing::TestWithParam<LostCase> {
 protected:
  void SetUp() override {
    std::string error;
    emu_ = StartPrinter(error);
    ASSERT_NE(emu_, nullptr) << error;
  }
  void TearDown() override {
    if (emu_) emu_->Control("set silent 0");
  }

  std::unique_ptr<Emulator> emu_;
  TempDir logs_;
};

TEST_P(LostAnswers, HostResultAndJournalAgreeAndARepeatMakesNoSecondDocument) {
  const LostCase& c = GetParam();
  SCOPED_TRACE(::testing::Message() << c.name << " over " << RouteName(c.route));
  const std::string receipt =
      Receipt(Item("Суп", 1000, 10000, 10000) + Item("Хлеб", 1000, 500, 500), Payment(1, 10500));
  emu_->Control("reset state");
  emu_->Control("fault clear all");
  emu_->Control("reset counters");
  Device device(kLostDevice, Config(*emu_, c.route, logs_));
  ASSERT_EQ(device.InitCode(), 0) << device.LastError().message;
  if (c.shiftOpen) {
    ASSERT_EQ(device.Fiscal(CashInOut(0)).code, 0) << "opens the shift";
  }
  const size_t before = emu_->Control("journal").size();
  emu_->Control(std::string("fault add ") + c.fault);

  Reply reply = device.Fiscal(receipt);
  if (c.firstFails) {
    // The printer carried the command out but the driver could not tell
    // what became of it, or saw the printer's double of the position.
    EXPECT_NE(reply.code, 0);
    emu_->Control("set silent 0");
    reply = device.Fiscal(receipt);  // the host repeats the same receipt
  }
  ASSERT_EQ(reply.code, 0) << reply.message;

  const auto receipts = NewDocuments(*emu_, before, "receipt");
  ASSERT_EQ(receipts.size(), 1u) << "one receipt, not two";
  const JournalDocument& r = receipts[0];
  ASSERT_EQ(r.positions.size(), 2u) << r.line;
  EXPECT_EQ(r.PositionName(0), "Суп");
  EXPECT_EQ(r.PositionName(1), "Хлеб");
  EXPECT_EQ(r.Field("total"), "105.00");
  EXPECT_EQ(QrText(reply.xml), QrOfJournal(r, kFnNumber, 1));
  EXPECT_EQ(NewDocuments(*emu_, before, "shift-open").size(), c.shiftOpen ? 0u : 1u);
  EXPECT_EQ(emu_->Counters()["faults-fired"], 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostAnswers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessan::test
