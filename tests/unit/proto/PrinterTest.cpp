// The procedures every document shares, against a scripted printer in
// virtual time: the print wait, the clean-up, table writes, fiscal
// attributes, device errors and the limits check.
#include <gtest/gtest.h>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Errors.h"
#include "fpCommon/host/Parameters.h"
#include "support/LogLines.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::FieldStructAnswer;
using test::FnStatusAnswer;
using test::SentCommand;
using test::StateAnswer;

// One unit of an item at one kopeck.
CommandRequest OneItem() {
  using Operation = layout::OperationRequest;
  return Request<Operation>()
      .Set<Operation::Type>(1)
      .Set<Operation::Quantity>(1000)
      .Set<Operation::Price>(1)
      .Set<Operation::Sum>(1)
      .Set<Operation::Tax>(field::kPrinterComputes)
      .Set<Operation::TaxRate>(0)
      .Set<Operation::Department>(0)
      .Set<Operation::PaymentMethod>(4)
      .Set<Operation::ItemKind>(1);
}

class PrinterTest : public ::testing::Test, protected test::PrinterRig {
 protected:
  PrinterTest() { host_.Attach(callbacks_); }

  test::DialogHost host_;
};

TEST_F(PrinterTest, PrintWaitActsOnEverySubmode) {
  struct Case {
    const char* name;
    std::vector<uint8_t> submodes;  // what each state query reports
    int64_t sleptMs;
    int continues;  // B0 sent
    size_t dialogs;
  };
  const Case cases[] = {
      {"idle", {0}, 0, 0, 0},
      {"printing an operation", {5, 5, 5, 0}, 750, 0, 0},
      {"printing a long report", {4, 4, 0}, 1000, 0, 0},
      // The printer is given a moment after the operator's answer and after
      // B0 before it is asked again.
      {"passive lack of paper", {1, 0}, 250, 0, 1},
      {"active lack of paper, then the interrupted print goes on", {2, 2, 3, 5, 0}, 1000, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.sent.clear();
    host_.dialogs.clear();
    std::vector<Bytes> states;
    for (uint8_t submode : c.submodes)
      states.push_back(StateAnswer(2, submode));
    link_.Answer(cmd::k11_GET_STATE, states);
    link_.Answer(cmd::kB0_CONTINUE_PRINT, {{0, 30}});
    const int64_t before = clock_.SleptMs();
    ASSERT_TRUE(printer_.WaitPrinting(false, result_)) << result_.FullText();
    EXPECT_EQ(clock_.SleptMs() - before, c.sleptMs);
    EXPECT_EQ(link_.Count(cmd::kB0_CONTINUE_PRINT), c.continues);
    EXPECT_EQ(link_.Count(cmd::k11_GET_STATE), static_cast<int>(c.submodes.size()));
    ASSERT_EQ(host_.dialogs.size(), c.dialogs);
    for (const auto& dialog : host_.dialogs) {
      EXPECT_EQ(dialog.title, "Закончилась чековая лента");
      EXPECT_EQ(dialog.message,
                "Вставьте ленту в регистратор.\r\nДля продолжения печати нажмите \"ОК\"");
    }
  }
  EXPECT_TRUE(test::HasLine(*log_, kLogDevice, "Submode= 5. Wait to end printing"));
  EXPECT_TRUE(test::HasLine(*log_, kLogDevice, "Wait printing done"));
}

// Without an operator to load paper the wait would poll for ever; a printer
// that never stops printing is given up after a quarter of an hour.
TEST_F(PrinterTest, PrintWaitEndsWhenNobodyLoadsPaperOrThePrinterIsStuck) {
  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2, 2)});
  host_.answers = {UFR_MR_CANCEL};
  EXPECT_FALSE(printer_.WaitPrinting(true, result_));
  EXPECT_EQ(result_.Code(), kLogicError);
  EXPECT_EQ(result_.Message(), kPaperOutCaption);
  EXPECT_EQ(host_.dialogs.back().buttons, UFR_BTN_OK | UFR_BTN_CANCEL);

  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2, 5)});
  EXPECT_FALSE(printer_.WaitPrinting(false, result_));
  EXPECT_EQ(result_.Code(), kLogicError);
  EXPECT_GE(clock_.SleptMs(), 15 * 60 * 1000);
}

// A printer that accepts B0 but never leaves the submode: the wait asks no
// more than a few times a second and still gives up after the busy limit,
// which B0 does not start again.
TEST_F(PrinterTest, PrintWaitOnAPrinterStuckAfterThePaperEndPacesItself) {
  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2, 3)});
  link_.Answer(cmd::kB0_CONTINUE_PRINT, {{0, 30}});
  EXPECT_FALSE(printer_.WaitPrinting(false, result_));
  EXPECT_EQ(result_.Code(), kLogicError);
  const int64_t slept = clock_.SleptMs();
  EXPECT_GE(slept, 15 * 60 * 1000);
  EXPECT_LE(slept, 16 * 60 * 1000);
  EXPECT_LE(int64_t{link_.Count(cmd::k11_GET_STATE)} * 1000 / slept, 5);
  EXPECT_LE(int64_t{link_.Count(cmd::kB0_CONTINUE_PRINT)} * 1000 / slept, 5);
}

// Another firmware's storage status may be shorter than the driver knows
// it: each operation reads only the bytes it uses.
TEST_F(PrinterTest, AShortStorageStatusFailsOnlyWhatNeedsTheMissingBytes) {
  Bytes status = FnStatusAnswer(1, 7);
  status.resize(27);  // up to the storage's number, without the last document
  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2)});
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {status});
  link_.Answer(cmd::kFF08_CANCELDOC, {{0}});
  ASSERT_TRUE(printer_.CleanUp(false, result_)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::kFF08_CANCELDOC), 1);
  EXPECT_FALSE(printer_.State().lastFnDocument.has_value());
  std::string number;
  ASSERT_TRUE(printer_.FnNumber(number, result_));
  EXPECT_EQ(number, "9999078900001234");

  link_.Answer(cmd::kFF01_GET_FN_STATUS, {{0, 3, 0}});
  link_.sent.clear();
  EXPECT_TRUE(printer_.CleanUp(false, result_)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::kFF08_CANCELDOC), 0);
}

TEST_F(PrinterTest, CleanUpVoidsAnOpenReceiptAndCancelsAnOpenStorageDocument) {
  struct Case {
    const char* name;
    uint8_t mode;
    uint8_t openFnDocument;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"nothing open", 4, 0, {cmd::k11_GET_STATE, cmd::kFF01_GET_FN_STATUS}},
      {"receipt open",
       8,
       0,
       {cmd::k11_GET_STATE, cmd::k88_VOID_RECEIPT, cmd::k11_GET_STATE, cmd::kFF01_GET_FN_STATUS}},
      {"storage document open",
       2,
       1,
       {cmd::k11_GET_STATE, cmd::kFF01_GET_FN_STATUS, cmd::kFF08_CANCELDOC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.sent.clear();
    link_.Answer(cmd::k11_GET_STATE, {StateAnswer(c.mode), StateAnswer(2)});
    link_.Answer(cmd::k88_VOID_RECEIPT, {{0, 30}});
    link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(c.openFnDocument)});
    link_.Answer(cmd::kFF08_CANCELDOC, {{0}});
    EXPECT_TRUE(printer_.CleanUp(false, result_)) << result_.FullText();
    EXPECT_EQ(link_.Codes(), c.expected);
  }
  // A refused void stops the clean-up with the printer's error.
  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(8)});
  link_.Answer(cmd::k88_VOID_RECEIPT, {{0x50}});
  EXPECT_FALSE(printer_.CleanUp(false, result_));
  EXPECT_EQ(result_.Message(),
            "Ошибка ФР 80 (50h) Идет печать результатов выполнения предыдущей команды");
}

TEST_F(PrinterTest, TableWriteCutsToTheFieldAndSkipsAnEqualValue) {
  link_.Answer(cmd::k2E_GET_FIELD_STRUCT, {FieldStructAnswer(4)});
  link_.Answer(cmd::k1F_GET_TABLE, {{0, 'A', 'B', 0, 0}});
  link_.Answer(cmd::k1E_SET_TABLE, {{0}});

  ASSERT_TRUE(printer_.WriteField(7, 3, 1, {'A', 'B'}, result_));
  EXPECT_EQ(link_.Codes(), (std::vector<uint32_t>{cmd::k2E_GET_FIELD_STRUCT, cmd::k1F_GET_TABLE}));
  EXPECT_EQ(link_.sent[0].params, (Bytes{7, 1}));
  EXPECT_EQ(link_.sent[1].params, (Bytes{7, 3, 0, 1}));

  link_.sent.clear();
  ASSERT_TRUE(printer_.WriteField(7, 3, 1, {'A', 'B', 'C', 'D', 'E', 'F'}, result_));
  ASSERT_EQ(link_.sent.size(), 3u);
  EXPECT_EQ(link_.sent[2], (SentCommand{cmd::k1E_SET_TABLE, {7, 3, 0, 1, 'A', 'B', 'C', 'D'}}));
}

TEST_F(PrinterTest, FiscalAttributesTravelAsTlv) {
  link_.Answer(cmd::kFF0C_SET_OFD_TLV, {{0}});
  link_.Answer(cmd::kFF4D_SET_OFD_TLV_CMD, {{0}});
  ASSERT_TRUE(printer_.SendTextAttribute(1203, 4, "AB", true, result_));
  ASSERT_TRUE(printer_.SendTextAttribute(1021, 3, "Иванов", false, result_));
  ASSERT_TRUE(printer_.SendOperationAttribute(2108, std::string(1, '\0'), result_));
  ASSERT_TRUE(printer_.SendTimeAttribute(1178, 25569.0 + 1.0, result_));  // 1970-01-02
  ASSERT_EQ(link_.sent.size(), 4u);
  EXPECT_EQ(link_.sent[0],
            (SentCommand{cmd::kFF0C_SET_OFD_TLV, {0xB3, 0x04, 4, 0, 0x41, 0x42, 0x20, 0x20}}));
  // Code page 866: И = 0x88, в = 0xA2, а = 0xA0.
  EXPECT_EQ(link_.sent[1].params, (Bytes{0xFD, 0x03, 3, 0, 0x88, 0xA2, 0xA0}));
  EXPECT_EQ(link_.sent[2], (SentCommand{cmd::kFF4D_SET_OFD_TLV_CMD, {0x3C, 0x08, 1, 0, 0}}));
  EXPECT_EQ(link_.sent[3].params, (Bytes{0x9A, 0x04, 4, 0, 0x80, 0x51, 0x01, 0x00}));
}

TEST_F(PrinterTest, DeviceErrorsAndLimitsGiveTheirTexts) {
  link_.Answer(cmd::kFF46_OPERATION_V2, {{0x4E}});
  EXPECT_FALSE(printer_.Execute(OneItem(), result_));
  EXPECT_EQ(result_.Code(), kLogicError);
  EXPECT_EQ(result_.Message(), "Ошибка ФР 78 (4Eh) Смена превысила 24 часа");
  EXPECT_EQ(result_.Operation(), "Команда FF46_OPERATION_V2");
  EXPECT_EQ(printer_.DeviceError(), 0x4E);  // still readable after the failure

  link_.Answer(cmd::kFF46_OPERATION_V2, {{0xFA}});
  EXPECT_FALSE(printer_.Execute(OneItem(), result_));
  EXPECT_EQ(result_.Message(), "Ошибка ФР 250 (FAh) Неизвестная ошибка");

  EXPECT_EQ(TPrinter::LimitsMessage("Department", 17, 0, 16),
            "Invalid Department value 17, must be in limits [0...16]");
  EXPECT_EQ(TPrinter::LimitsMessage("Department", 16, 0, 16), "");
  EXPECT_FALSE(TPrinter::CheckLimits("DrawerNum", -1, 0, 1, result_));
  EXPECT_EQ(result_.Code(), kLogicError);
}

TEST_F(PrinterTest, StateAndShiftQueriesKeepWhatThePrinterReported) {
  Bytes state = StateAnswer(0x13, 0, 0x0880);
  state[10] = 0x34;  // document number 0x1234
  state[11] = 0x12;
  state[35] = 7;  // last closed shift
  link_.Answer(cmd::k11_GET_STATE, {state});
  link_.Answer(cmd::kFF40_GET_SHIFT_STATUS, {{0, 1, 8, 0, 3, 0}});
  ASSERT_TRUE(printer_.QueryState(result_));
  ASSERT_TRUE(printer_.QueryShift(result_));
  const PrinterState& s = printer_.State();
  EXPECT_EQ(s.documentNumber, 0x1234);
  EXPECT_EQ(s.flags, 0x0880);
  EXPECT_EQ(s.Mode(), 3);
  EXPECT_EQ(s.Shift(), ShiftState::Opened24hExceeded);
  EXPECT_EQ(s.serialNumber, "12345");
  EXPECT_EQ(s.lastClosedShift, 7);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", s.deviceTime), "05.12.2026 13:40:01");
  EXPECT_EQ(s.fnShiftNumber, 8);
  EXPECT_EQ(s.FnLastClosedShift(), 7);
  EXPECT_EQ(s.receiptNumberInShift, 3);

  // An impossible clock fails the query; a short answer is an internal error.
  state[25] = 13;
  link_.Answer(cmd::k11_GET_STATE, {state});
  EXPECT_FALSE(printer_.QueryState(result_));
  EXPECT_EQ(result_.Message(), "TryEncodeDateTime failed");
  EXPECT_EQ(result_.Operation(), "TProto.FR_11_GetState");
  link_.Answer(cmd::k11_GET_STATE, {{0, 30, '3'}});
  EXPECT_THROW(printer_.QueryState(result_), TAssertion);
}

}  // namespace
}  // namespace tessan
