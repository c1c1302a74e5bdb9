#include "Tessan.drv/proto/Shift.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Settlement.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Errors.h"
#include "fpCommon/document/CommonTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// The driver works with the system administrator's password, so the name
// printed on documents is the one in the administrator's row of the
// operators' table.
constexpr uint16_t kAdministratorRow = 30;
constexpr uint8_t kOperatorNameField = 2;

// After a cut the printer needs a moment before a shift opening prints no
// paper report; sooner, the report is cut off.
constexpr int64_t kPauseAfterCutMs = 2000;

// A shift opening that prints no paper report waits out the moment the
// printer needs after a cut.
void PauseAfterCut(TPrinter& printer) {
  if (printer.lastCutTime == 0) return;
  const auto sinceCutMs = static_cast<int64_t>((printer.Clock().Now() - printer.lastCutTime) *
                                               static_cast<double>(kMsPerDay));
  if (sinceCutMs >= 0 && sinceCutMs < kPauseAfterCutMs) {
    printer.Clock().SleepMs(kPauseAfterCutMs - sinceCutMs);
  }
}

// E0 under the armed mark; when it fails, what the storage says became of
// it. True when the shift is open by this command.
bool OpenShiftSettled(TPrinter& printer, TSettlement& settlement, TUFRresult& result) {
  switch (settlement.Send([&] { return printer.Execute(cmd::kE0_OPEN_SHIFT, result); }, result)) {
    case TSettlement::Outcome::kMade:
      if (result.Code() != 0) {
        printer.Log().Writef(kLogWarning, "The shift was opened (document %u): %s",
                             settlement.Document(), result.FullText().c_str());
        result.Clear();
      }
      return true;
    case TSettlement::Outcome::kUnknown:
      if (!IsLinkFailure(result.Code())) printer.CleanUpAfterFailure();
      return false;
    case TSettlement::Outcome::kNotMade:
      // The storage's shift-opening document begun by FF41 must not stay open.
      printer.CleanUpAfterFailure();
      return false;
  }
  return true;
}

// The shift is open from here on. When it is the call's own document, a
// report that does not finish printing does not undo it.
bool ConfirmShiftOpen(TPrinter& printer, bool ownDocument, TUFRresult& result) {
  if (!printer.WaitPrinting(false, result) || !printer.QueryState(result)) {
    if (!ownDocument) return false;
    printer.Log().Write(kLogWarning, result.FullText());
    result.Clear();
    return true;
  }
  if (printer.State().Shift() == ShiftState::Closed) {
    result.Set(kLogicError, "Can't to open the Shift");
    return false;
  }
  return true;
}

}  // namespace

bool WriteCashierName(TPrinter& printer, const TOperator_Tag& cashier, TUFRresult& result) {
  std::string name = printer.Settings().cashierNamePrefix;
  const std::string& given = cashier.Name(true).AsUTF8();
  name.append(given.empty() ? std::string_view(" ") : std::string_view(given));
  const std::string text = PrintableText(name);
  return printer.WriteField(kOperatorTable, kAdministratorRow, kOperatorNameField,
                            Bytes(text.begin(), text.end()), result);
}

TNonPaperScope::TNonPaperScope(TPrinter& printer, bool nonPaper) : printer_(printer) {
  TUFRresult ignored;
  printer_.WritePrintSetting(nonPaper ? 1 : 0, ignored, &replaced_);
}

std::optional<uint8_t> TNonPaperScope::Replaced() const {
  if (!replaced_) return std::nullopt;
  // A setting that could not be read is put back to printing, as the
  // scope's end does.
  return replaced_->empty() ? uint8_t{0} : replaced_->front();
}

TNonPaperScope::~TNonPaperScope() {
  if (!replaced_) return;
  const uint8_t value = replaced_->empty() ? 0 : replaced_->front();
  try {
    TUFRresult failure;
    if (printer_.WhenIdle([&](TUFRresult& r) { return printer_.WritePrintSetting(value, r); },
                          failure)) {
      return;
    }
    printer_.Log().Write(kLogWarning,
                         "Can not restore the printing setting now: " + failure.FullText());
  } catch (...) {
    printer_.Log().Write(kLogWarning,
                         "Can not restore the printing setting now: " + CurrentExceptionText());
  }
  // The next document puts it back before it starts.
  printer_.RestorePrintSettingLater(value);
}

bool OpenShiftIfClosed(TPrinter& printer, const TOperator_Tag& cashier, bool refuseOver24h,
                       TUFRresult& result, std::optional<uint64_t> ownDocument) {
  if (!WriteCashierName(printer, cashier, result)) return false;
  if (!printer.QueryState(result)) return false;
  const ShiftState shift = printer.State().Shift();
  if (refuseOver24h && shift == ShiftState::Opened24hExceeded) {
    result.Set(kLogic24hour, "ShiftOpened24hoursExceeded", "TProto.OpenShiftIfClose");
    return false;
  }
  if (shift != ShiftState::Closed) return true;

  const bool nonPaper = printer.Parameters().GetParam(kNonPaperZReport).IntegerOr(0) != 0;
  if (nonPaper) PauseAfterCut(printer);
  const TNonPaperScope paper(printer, nonPaper);
  // Only a shift opening that is the call's own document is marked for the
  // host's repeat; one that a receipt needs first would stand for the receipt.
  TSettlement settlement(printer, ownDocument.value_or(0), DocumentKind::kShiftOpening,
                         ownDocument.has_value());
  settlement.KeepPrintSetting(paper.Replaced());
  if (!printer.Execute(cmd::kFF41_BEGIN_SHIFTOPEN, result)) {
    printer.CleanUpAfterFailure();
    return false;
  }
  const std::string inn = cashier.TaxPayerIdNum(true).AsUTF8();
  if (printer.Settings().ffdVersion >= kFfd105 && !inn.empty()) {
    printer.SendTextAttribute(kCashierInnTag, kInnWidth, inn, true, printer.OwnResult());
  }
  if (!settlement.Arm(0, 0, result)) {
    // The storage's shift-opening document begun by FF41 must not stay open.
    printer.CleanUpAfterFailure();
    return false;
  }
  if (!OpenShiftSettled(printer, settlement, result)) return false;
  try {
    return ConfirmShiftOpen(printer, ownDocument.has_value(), result);
  } catch (...) {
    // The shift is open: a failure after that must not fail the call that
    // opened it as its own document.
    if (!ownDocument) throw;
    printer.Log().Write(kLogWarning, "After the shift opened: " + CurrentExceptionText());
    result.Clear();
    return true;
  }
}

}  // namespace tessan
