#include "Tessan.drv/proto/Shift.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "fpCommon/document/CommonTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// The driver works with the system administrator's password, so the name
// printed on documents is the one in the administrator's row.
constexpr uint8_t kOperatorTable = 2;
constexpr uint16_t kAdministratorRow = 30;
constexpr uint8_t kOperatorNameField = 2;

constexpr uint8_t kSettingsTable = 17;
constexpr uint8_t kNonPaperField = 7;

// After a cut the printer needs a moment before a shift opening prints no
// paper report; sooner, the report is cut off.
constexpr int64_t kPauseAfterCutMs = 2000;

constexpr size_t kInnWidth = 12;
constexpr uint16_t kCashierInnTag = 1203;

}  // namespace

bool WriteCashierName(TPrinter& printer, const TOperator_Tag& cashier, TUFRresult& result) {
  std::string name = printer.Settings().cashierNamePrefix;
  const std::string& given = cashier.Name(true).AsUTF8();
  name.append(given.empty() ? std::string_view(" ") : std::string_view(given));
  const std::string text = PrintableText(name);
  return printer.WriteField(kOperatorTable, kAdministratorRow, kOperatorNameField,
                            Bytes(text.begin(), text.end()), result);
}

void WriteNonPaperFlag(TPrinter& printer, bool nonPaper) {
  TUFRresult ignored;
  printer.WriteField(kSettingsTable, 1, kNonPaperField, {static_cast<uint8_t>(nonPaper ? 1 : 0)},
                     ignored);
}

bool OpenShiftIfClosed(TPrinter& printer, const TOperator_Tag& cashier, bool refuseOver24h,
                       TUFRresult& result) {
  if (!WriteCashierName(printer, cashier, result)) return false;
  if (!printer.QueryState(result)) return false;
  const ShiftState shift = printer.State().Shift();
  if (refuseOver24h && shift == ShiftState::Opened24hExceeded) {
    result.Set(kLogic24hour, "ShiftOpened24hoursExceeded", "TProto.OpenShiftIfClose");
    return false;
  }
  if (shift != ShiftState::Closed) return true;

  const bool nonPaper = printer.Parameters().GetParam(kNonPaperZReport).IntegerOr(0) != 0;
  if (nonPaper && printer.lastCutTime != 0) {
    const auto sinceCutMs = static_cast<int64_t>((printer.Clock().Now() - printer.lastCutTime) *
                                                 static_cast<double>(kMsPerDay));
    if (sinceCutMs >= 0 && sinceCutMs < kPauseAfterCutMs) {
      printer.Clock().SleepMs(kPauseAfterCutMs - sinceCutMs);
    }
  }
  WriteNonPaperFlag(printer, nonPaper);
  if (!printer.Execute(cmd::kFF41_BEGIN_SHIFTOPEN, {}, result)) return false;
  const std::string inn = cashier.TaxPayerIdNum(true).AsUTF8();
  if (printer.Settings().ffdVersion >= kFfd105 && !inn.empty()) {
    printer.SendTextAttribute(kCashierInnTag, kInnWidth, inn, true, printer.OwnResult());
  }
  if (!printer.Execute(cmd::kE0_OPEN_SHIFT, {}, result)) {
    // A broken link may have hidden a shift the printer did open: the state
    // tells, and a shift opened once is not opened again.
    TUFRresult check;
    if (!IsLinkFailure(result.Code()) || !printer.QueryState(check) ||
        printer.State().Shift() == ShiftState::Closed) {
      return false;
    }
    result.Clear();
  }
  if (!printer.WaitPrinting(false, result)) return false;
  if (!printer.QueryState(result)) return false;
  if (printer.State().Shift() == ShiftState::Closed) {
    result.Set(kLogicError, "Can't to open the Shift");
    return false;
  }
  return true;
}

}  // namespace tessan
