/*
 * Connects receipts and reports to the fiscal data operator's state. CheckOfdBacklog reads the
 * unsent-document count and the oldest unsent time, then refreshes the printer's clock with a
 * state query. It compares the age in seconds with two host parameters, failing past the error
 * limit and showing a non-blocking warning past the warning limit. PrintOfdStatusReport runs the
 * report command through a TSettlement keyed by the host's fingerprint, so a repeated request
 * whose report was already made is answered as done without printing again.
 */
#include "Tessan.drv/proto/Ofd.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Settlement.h"
#include "base/Errors.h"
#include "fpCommon/fiscal/OfdBacklog.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/i18n/MessageCatalogue.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {

using layout::OfdStatusAnswer;

// Both limits read 0 when absent, and 0 turns that check off.
bool CheckOfdBacklog(TPrinter& printer, TUFRresult& result) {
  if (!printer.Execute(cmd::kFF39_GET_OFD_STATUS, result)) return false;
  const auto answer = printer.Answer<OfdStatusAnswer>();
  const int count = answer.Get<OfdStatusAnswer::Unsent>();
  // With nothing unsent, neither the oldest-time field nor the printer clock is consulted.
  if (count == 0) return true;
  const auto oldest = answer.Get<OfdStatusAnswer::FirstUnsentTime>();
  // An unparseable oldest time fails the check rather than being treated as age 0.
  if (!oldest) {
    result.Set(kLogicError, "TryEncodeDateTime failed", "TProto.FR_GetOFDStatus");
    return false;
  }
  // The age counts to the printer's clock as it is now: the time the last
  // state query brought may be days old.
  if (!printer.QueryState(result)) return false;
  // Age is in seconds. A device clock behind the oldest unsent time gives a negative age, which
  // passes both limits.
  const int64_t age = ToUnixSeconds(printer.State().deviceTime) - ToUnixSeconds(*oldest);

  const TParameters& parameters = printer.Parameters();
  // The error limit is checked first, so past it the warning is never shown. For example, with
  // errorLimit 86400, warningLimit 3600 and age 90000, the check fails with the backlog error.
  const int64_t errorLimit = parameters.GetParam(kOFDStatusUnsendErrorTime).IntegerOr(0);
  const int64_t warningLimit = parameters.GetParam(kOFDStatusUnsendWarningTime).IntegerOr(0);
  const TDict& dict = TDict::Instance();
  // Only strictly older than the limit fails: an age equal to the limit passes.
  if (errorLimit > 0 && age > errorLimit) {
    result.Set(kLogicError, BacklogError(count, age, &dict));
    return false;
  }
  // The dialog offers no cancel, and its answer is ignored; the receipt goes on.
  if (warningLimit > 0 && age > warningLimit) {
    printer.ShowMessage(BacklogCaption(&dict), BacklogWarning(count, age, &dict), false);
  }
  return true;
}

namespace {

// FF38 makes a storage document: settled as every fiscal document is.
bool MakeSettlementsReport(TPrinter& printer, TSettlement& settlement, TUFRresult& result) {
  // The settlement is armed before the command, so that a lost answer can later be matched to this
  // report by its fingerprint.
  if (!settlement.Arm(0, 0, result)) return false;
  const auto made =
      settlement.Send([&] { return printer.Execute(cmd::kFF38_PRINT_OFD_STATUS, result); }, result);
  if (made != TSettlement::Outcome::kMade) return false;
  // A report the settlement confirms as made counts as success even when the command left an error
  // code; that error is logged and cleared.
  if (result.Code() != 0) {
    printer.Log().Write(kLogWarning,
                        "The report on the state of settlements was made: " + result.FullText());
    result.Clear();
  }
  return true;
}

}  // namespace

// The repeat check comes first, so a request repeated after a lost answer never prints a second
// report.
bool PrintOfdStatusReport(TPrinter& printer, uint64_t fingerprint, TUFRresult& result) {
  TSettlement settlement(printer, fingerprint, DocumentKind::kSettlementsReport);
  // kUnknown stops here with the settlement's error, because sending again could make a duplicate
  // fiscal document.
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      result.Clear();
      return true;
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  // The shift state comes from a fresh state query; the report is made only with the shift closed.
  bool ok = printer.QueryState(result);
  if (ok) {
    // Both open states fail with kLogic24hour, each with its own message.
    switch (printer.State().Shift()) {
      case ShiftState::Closed:
        ok = MakeSettlementsReport(printer, settlement, result);
        break;
      case ShiftState::Opened:
        result.Set(kLogic24hour, "Смена должна быть закрыта.");
        ok = false;
        break;
      case ShiftState::Opened24hExceeded:
        result.Set(kLogic24hour, "Смена превышает 24 часа.");
        ok = false;
        break;
    }
  }
  // Every failure path is logged here with the result's message, including the query and
  // settlement failures.
  if (!ok)
    printer.Log().Write(kLogWarning, "FR_FF38_PrintReportOFDStatus error:" + result.Message());
  return ok;
}

}  // namespace tessan
