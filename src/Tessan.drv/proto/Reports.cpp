#include "Tessan.drv/proto/Reports.h"

#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Ofd.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Settlement.h"
#include "Tessan.drv/proto/Shift.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// The Z report: the printer needs about two seconds before it reports the
// shift closed, and one second between state queries while it prints.
constexpr int64_t kZFirstWaitMs = 2000;
constexpr int64_t kZPollMs = 1000;
// State queries that fail this long after the report started printing end
// it; before that the printer may simply be too busy to answer.
constexpr int64_t kZQueryFailureLimitMs = 13000;
// A shift still open, with nothing printing, this long after the printer
// accepted the report means the report did not run: it is asked again.
constexpr int64_t kZStillOpenLimitMs = 10000;
// How long the report is asked again, a second apart, while the printer
// refuses it without closing the shift; then the last refusal is the answer.
constexpr int64_t kZResendPauseMs = 1000;
constexpr int64_t kZResendSpanMs = int64_t{3} * 60 * 1000;

// Cash registers: register 193 + operation + 4 x payment group, for the
// operations sale, purchase, sale return, purchase return.
constexpr uint8_t kOperationRegisterBase = 193;
constexpr std::array<int, 4> kOperationSigns = {+1, -1, -1, +1};
constexpr uint8_t kCashInRegister = 242;
constexpr std::array<uint8_t, 4> kTaxRegisters = {225, 229, 233, 237};
constexpr uint8_t kGrandTotalRegister = 244;
constexpr uint8_t kMaxCashRegister = 252;
constexpr uint8_t kMaxOperationalRegister = 186;

using layout::CashInOutRequest;
using layout::CashRegisterAnswer;
using layout::CashRegisterRequest;
using layout::OperationalRegisterAnswer;
using layout::OperationalRegisterRequest;
using layout::RegistrationAnswer;
using layout::ReportByDatesRequest;
using layout::ReportByShiftsRequest;

bool Succeeded(TUFRresult& result) {
  result.Clear();
  return true;
}

bool ReadCashRegister(TPrinter& printer, int number, int64_t& value, TUFRresult& result) {
  if (!printer.Execute(Request<CashRegisterRequest>().Set<CashRegisterRequest::Register>(number),
                       result)) {
    return false;
  }
  value = printer.Answer<CashRegisterAnswer>().Get<CashRegisterAnswer::Value>();
  return true;
}

bool ReadOperationalRegister(TPrinter& printer, int number, int64_t& value, TUFRresult& result) {
  if (!printer.Execute(
          Request<OperationalRegisterRequest>().Set<OperationalRegisterRequest::Register>(number),
          result)) {
    return false;
  }
  value = printer.Answer<OperationalRegisterAnswer>().Get<OperationalRegisterAnswer::Value>();
  return true;
}

// The day's sums of the cash registers that the Z report data gives.
struct DayTotals {
  int64_t cashIn = 0;
  int64_t payCash = 0;     // payment group 0
  int64_t payNonCash = 0;  // the other payment groups
  int64_t day = 0;         // sales
  int64_t returns = 0;
  int64_t tax = 0;
  int64_t grandTotal = 0;
};

// The registers of each operation in each payment group.
bool ReadOperationTotals(TPrinter& printer, DayTotals& totals, TUFRresult& result) {
  for (int group = 0; group < 4; ++group) {
    for (int operation = 0; operation < 4; ++operation) {
      int64_t value = 0;
      if (!ReadCashRegister(printer, kOperationRegisterBase + operation + 4 * group, value,
                            result)) {
        return false;
      }
      const int sign = kOperationSigns[static_cast<size_t>(operation)];
      (group == 0 ? totals.payCash : totals.payNonCash) += sign * value;
      if (operation == 0) totals.day += value;
      if (operation > 0) totals.returns += -sign * value;
    }
  }
  return true;
}

bool ReadDayTotals(TPrinter& printer, DayTotals& totals, TUFRresult& result) {
  if (!ReadCashRegister(printer, kCashInRegister, totals.cashIn, result)) return false;
  if (!ReadOperationTotals(printer, totals, result)) return false;
  for (uint8_t reg : kTaxRegisters) {
    int64_t value = 0;
    if (!ReadCashRegister(printer, reg, value, result)) return false;
    totals.tax += value;
  }
  return ReadCashRegister(printer, kGrandTotalRegister, totals.grandTotal, result);
}

// The counters of the operational registers.
bool AddOperationalCounters(TPrinter& printer, TZReportData& data, TUFRresult& result) {
  constexpr std::array<std::pair<const char*, const char*>, 4> kOperational = {{
      {"Global_8", "{99F188AE-EEB6-4EB2-A1E2-24777161337A}"},
      {"Global_9", "{EAEEF2F4-5EF3-4595-910C-7A0D7D2A1DD3}"},
      {"Global_10", "{B7AE6698-D455-4ACF-AE4A-378EA253FDEB}"},
      {"Global_11", "{6CD60D76-A3A3-4B35-9AFD-1BA8AE208C76}"},
  }};
  constexpr std::array<int, 4> kOperationalRegisters = {144, 179, 146, 181};
  for (size_t i = 0; i < kOperational.size(); ++i) {
    int64_t value = 0;
    if (!ReadOperationalRegister(printer, kOperationalRegisters[i], value, result)) return false;
    data.AddCounter(kOperational[i].first, kOperational[i].second, MoneyText(value));
  }
  return true;
}

void SendCashierInn(TPrinter& printer, const TOperator_Tag& cashier) {
  const std::string inn = cashier.TaxPayerIdNum(true).AsUTF8();
  if (printer.Settings().ffdVersion >= kFfd105 && !inn.empty()) {
    printer.SendTextAttribute(kCashierInnTag, kInnWidth, inn, true, printer.OwnResult());
  }
}

bool NonPaper(TPrinter& printer) {
  return printer.Parameters().GetParam(kNonPaperZReport).IntegerOr(0) != 0;
}

enum class ShiftNow {
  kClosed,
  kOpen,
  kQueryFailed,  // the state query failed: the printer may be too busy to answer
  kPrintFailed,  // the print wait gave up (no paper and no operator, stuck)
};

// Whether the Z report has closed the shift. A report still printing is
// waited for through the print wait, which asks for paper only when the
// printer really has none and continues a print the paper end stopped.
ShiftNow ShiftAfterReport(TPrinter& printer, TUFRresult& result) {
  if (!printer.QueryState(result)) return ShiftNow::kQueryFailed;
  if (printer.State().submode != kSubmodeIdle && !printer.WaitPrinting(false, result)) {
    return ShiftNow::kPrintFailed;
  }
  return printer.State().Mode() == kModeShiftClosed ? ShiftNow::kClosed : ShiftNow::kOpen;
}

// After the printer accepted the report: waits until it closes the shift.
// kOpen when the shift stays open with nothing printing (ask again).
ShiftNow WaitForShiftClosed(TPrinter& printer, TUFRresult& result) {
  platform::Clock& clock = printer.Clock();
  clock.SleepMs(kZFirstWaitMs);
  const int64_t acceptedMs = clock.MonotonicMs();
  for (;;) {
    TUFRresult query;
    const ShiftNow shift = ShiftAfterReport(printer, query);
    switch (shift) {
      case ShiftNow::kClosed:
        return shift;
      case ShiftNow::kPrintFailed:
        result.SetFrom(query);
        return shift;
      case ShiftNow::kQueryFailed:
        // A printer busy with the report may not answer for a while.
        if (clock.MonotonicMs() - acceptedMs > kZQueryFailureLimitMs) {
          result.SetFrom(query);
          return shift;
        }
        break;
      case ShiftNow::kOpen:
        if (clock.MonotonicMs() - acceptedMs > kZStillOpenLimitMs) return shift;
        break;
    }
    clock.SleepMs(kZPollMs);
  }
}

// Asks for the Z report until the printer closes the shift.
bool CloseShift(TPrinter& printer, TUFRresult& result) {
  platform::Clock& clock = printer.Clock();
  const int64_t startMs = clock.MonotonicMs();
  for (int attempt = 0;; ++attempt) {
    if (attempt > 0) {
      if (clock.MonotonicMs() - startMs > kZResendSpanMs) break;
      clock.SleepMs(kZResendPauseMs);
    }
    if (!printer.Execute(cmd::k41_DAILY_Z_REPORT, result)) {
      // Refused or lost: the printer may be printing this very report, or
      // have closed the shift already. The refusal stays in the result until
      // a send succeeds.
      TUFRresult query;
      const ShiftNow shift = ShiftAfterReport(printer, query);
      if (shift == ShiftNow::kClosed) return true;
      if (shift == ShiftNow::kPrintFailed) {
        result.SetFrom(query);
        return false;
      }
      continue;
    }
    switch (WaitForShiftClosed(printer, result)) {
      case ShiftNow::kClosed:
        return true;
      case ShiftNow::kPrintFailed:
      case ShiftNow::kQueryFailed:
        return false;
      case ShiftNow::kOpen:
        break;
    }
  }
  if (result.Code() == 0) result.Set(kLogicError, "The printer did not close the shift");
  printer.Log().Write(kLogWarning, result.FullText());
  return false;
}

bool ReportRange(TPrinter& printer, const TReport_Tag& report, int32_t type, TUFRresult& result) {
  const T_Attr& range = report.Parameters();
  if (type == kReportBriefByNumber) {
    return printer.Execute(
        Request<ReportByShiftsRequest>()
            .Set<ReportByShiftsRequest::Kind>(0)
            .Set<ReportByShiftsRequest::First>(static_cast<uint16_t>(range.AsIntegerFrom()))
            .Set<ReportByShiftsRequest::Last>(static_cast<uint16_t>(range.AsIntegerTo())),
        result);
  }
  return printer.Execute(Request<ReportByDatesRequest>()
                             .Set<ReportByDatesRequest::Kind>(type == kReportDetailByDate ? 1 : 0)
                             .Set<ReportByDatesRequest::First>(range.AsDateTimeFrom())
                             .Set<ReportByDatesRequest::Last>(range.AsDateTimeTo()),
                         result);
}

bool OpenShiftReport(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result) {
  const uint64_t fingerprint = DocumentFingerprint(doc);
  TSettlement settlement(printer, fingerprint, DocumentKind::kShiftOpening);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      return Succeeded(result);
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  if (!printer.QueryState(result)) return false;
  switch (printer.State().Shift()) {
    case ShiftState::Opened:
      result.Set(kLogicShiftAlreadyOpened, "Смена уже открыта");
      return false;
    case ShiftState::Opened24hExceeded:
      result.Set(kLogic24hour, "Смена превысила 24 часа");
      return false;
    case ShiftState::Closed:
      break;
  }
  return OpenShiftIfClosed(printer, doc.Header(true).Operator(true), true, result, fingerprint);
}

// "CASH_RGST_241,OPER_RGST_12": one counter per entry that names a register.
bool AddReportCounters(TPrinter& printer, TZReportData& data, TUFRresult& result) {
  const std::string list = printer.Parameters().GetParam(kReportCounters).Text();
  for (const std::string& rawEntry : Split(list, ',')) {
    const std::string entry(TrimControl(rawEntry));
    const bool cash = AsciiIStartsWith(entry, "CASH_RGST_");
    const bool operational = AsciiIStartsWith(entry, "OPER_RGST_");
    if (!cash && !operational) continue;
    const auto number = ParseInt64(std::string_view(entry).substr(10));
    const int64_t limit = cash ? kMaxCashRegister : kMaxOperationalRegister;
    if (!number || *number < 0 || *number > limit) continue;
    int64_t value = 0;
    const bool ok =
        cash ? ReadCashRegister(printer, static_cast<int>(*number), value, result)
             : ReadOperationalRegister(printer, static_cast<int>(*number), value, result);
    if (!ok) return false;
    data.AddCounter(entry, "", std::to_string(value));
  }
  return true;
}

}  // namespace

bool TakeZReport(TPrinter& printer, const TOperator_Tag& cashier, uint64_t fingerprint,
                 TUFRresult& result) {
  TSettlement settlement(printer, fingerprint, DocumentKind::kShiftClosing);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      // The shift closed before the link broke: a repeat must not open and
      // close an empty one.
      if (!printer.WaitPrinting(false, printer.OwnResult())) {
        printer.Log().Write(kLogWarning, printer.OwnResult().FullText());
      }
      return Succeeded(result);
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  if (!OpenShiftIfClosed(printer, cashier, false, result)) return false;
  const TNonPaperScope paper(printer, NonPaper(printer));
  settlement.KeepPrintSetting(paper.Replaced());
  if (!cashier.TaxPayerIdNum(true).AsUTF8().empty()) {
    printer.Execute(cmd::kFF42_BEGIN_SHIFTCLOSE, printer.OwnResult());
    SendCashierInn(printer, cashier);
  }
  if (!settlement.Arm(0, 0, result)) {
    // The storage's shift-closing document begun by FF42 must not stay open.
    printer.CleanUpAfterFailure();
    return false;
  }
  switch (settlement.Send([&] { return CloseShift(printer, result); }, result)) {
    case TSettlement::Outcome::kMade:
      if (result.Code() != 0) {
        printer.Log().Writef(kLogWarning, "The shift was closed (document %u): %s",
                             settlement.Document(), result.FullText().c_str());
      }
      return Succeeded(result);
    case TSettlement::Outcome::kUnknown:
      // The report stays pending (a paper end in the middle of it among
      // others): the host's repeat finishes the print and asks the storage.
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  printer.CleanUpAfterFailure();
  return false;
}

bool PrintReport(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result) {
  if (!printer.CleanUp(false, result)) return false;
  const TReport_Tag& report = doc.Report();
  const int32_t type = report.ReportType().AsReportType();
  const TOperator_Tag& cashier = doc.Header(true).Operator(true);
  switch (type) {
    case kReportNothing:
      return true;
    case kReportX:
      return WriteCashierName(printer, cashier, result) &&
             printer.Execute(cmd::k40_DAILY_X_REPORT, result);
    case kReportZ:
      return TakeZReport(printer, cashier, DocumentFingerprint(doc), result);
    case kReportBriefByDate:
    case kReportDetailByDate:
    case kReportBriefByNumber:
      return ReportRange(printer, report, type, result);
    case kReportLastShift:
      result.Set(kFunctionNotSupported, "LASTSHIFT");
      return false;
    case kReportByArticul:
      return printer.Execute(cmd::k46_GOODS_REPORT, result);
    case kReportZeroCheck:
      result.Set(kFunctionNotSupported, "ZEROCHECK");
      return false;
    case kReportOFDStatus:
      return PrintOfdStatusReport(printer, DocumentFingerprint(doc), result);
    case kReportOpenShiftReport:
      return OpenShiftReport(printer, doc, result);
    default:
      return true;
  }
}

bool CashInOut(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result) {
  const int64_t value = doc.Payment().Value().AsInteger();
  if (value == INT64_MIN || value > kMaxMoney || value < -kMaxMoney) {
    result.Set(kAssertInvalidXMLParams, "Payment value is out of range");
    return false;
  }
  // The cash in the drawer tells whether a deposit or withdrawal was made.
  TSettlement settlement(printer, DocumentFingerprint(doc), DocumentKind::kCash);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      return Succeeded(result);
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  if (!printer.CleanUp(false, result)) return false;
  if (!OpenShiftIfClosed(printer, doc.Header(true).Operator(true), false, result)) return false;
  if (value == 0) return true;
  if (!settlement.Arm(value, 0, result)) return false;
  const uint16_t command = value > 0 ? cmd::k50_CASH_IN : cmd::k51_CASH_OUT;
  const auto made = settlement.Send(
      [&] {
        return printer.Execute(Request<CashInOutRequest>(command).Set<CashInOutRequest::Sum>(
                                   value > 0 ? value : -value),
                               result);
      },
      result);
  if (made != TSettlement::Outcome::kMade) return false;
  if (result.Code() != 0) {
    printer.Log().Writef(kLogWarning, "The cash operation was carried out: %s",
                         result.FullText().c_str());
  }
  return Succeeded(result);
}

bool ReadZReportData(TPrinter& printer, std::unique_ptr<TZReportData>& data, TUFRresult& result) {
  DayTotals totals;
  if (!ReadDayTotals(printer, totals, result)) return false;
  std::string serial;
  if (!printer.SerialText(serial, result)) return false;
  if (!printer.QueryShift(result)) return false;
  const PrinterState& state = printer.State();
  const int zNumber = state.fnShiftOpen != 0 ? state.fnShiftNumber : state.fnShiftNumber + 1;
  if (!printer.Execute(cmd::kFF09_GET_REGISTRATION_INFO, result)) return false;
  const std::string inn =
      printer.Answer<RegistrationAnswer>().Get<RegistrationAnswer::TaxpayerNumber>();

  const int64_t day = totals.day;
  const int64_t returns = totals.returns;
  const int64_t tax = totals.tax;
  data = std::make_unique<TZReportData>(
      serial, std::to_string(zNumber), std::to_string(totals.cashIn),
      std::to_string(totals.payCash), std::to_string(totals.payNonCash), std::to_string(day),
      std::to_string(returns), std::to_string(tax),
      std::to_string(totals.grandTotal - day + returns));
  data->AddCounter("Global_1", "{25E19D75-EFA5-4B57-BD29-DDB14A2E1F64}", MoneyText(day));
  data->AddCounter("Global_2", "{CD369812-9E51-46BD-A99D-18843718BCD4}", MoneyText(returns));
  data->AddCounter("Global_3", "{B704B8E1-CB6B-4E19-B414-B9939CF97C71}", MoneyText(tax));
  data->AddCounter("Global_4", "{C788DDEA-6E64-4233-B215-13A48A0B76AF}",
                   MoneyText(day - returns - tax));
  data->AddCounter("Global_5", "{E53B030C-845D-4CBC-8A03-EBFFAE5D08B8}", MoneyText(totals.payCash));
  if (!AddOperationalCounters(printer, *data, result)) return false;
  data->AddCounter("Global_12", "{4559FBEA-7C7D-42A9-9039-E049DF8B16F7}", MoneyText(totals.cashIn));
  data->AddCounter("Global_14", "{C9D94928-E73A-4957-AF94-55EF68225F96}", inn);
  return AddReportCounters(printer, *data, result);
}

}  // namespace tessan
