/*
 * Drives one printer over the low-level link: it builds command requests, sends them, and reads
 * the last answer through layouts checked against the command that produced it. The printer's
 * mode, submode, serial number, clock and storage state are cached in state_ by QueryState,
 * QueryShift and QueryFnStatus, which the waiting and clean-up logic read afterwards. WaitPrinting
 * polls until the submode is idle, and WhenIdle retries refused commands between such waits.
 * CleanUp uses both to restore a changed print setting and to cancel any open receipt or storage
 * document. The file also has table-field read and write helpers, TLV attribute senders and small
 * free helpers for FFD names, link-failure codes and money text.
 */
#include "Tessan.drv/proto/Printer.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/Settlement.h"
#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/fiscal/TlvPack.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// Indexed by FFD version number; FfdVersionName returns "?" beyond the table.
constexpr std::array<const char*, kFfdVersionCount> kFfdNames = {"1.0 Beta", "1.0 New", "1.05",
                                                                 "1.1", "1.2"};

// How long the print wait sleeps between state queries while the printer
// prints a long report, and while it prints anything else.
constexpr int64_t kLongReportPollMs = 500;
// Also the pause between busy-refused state queries in QueryState.
constexpr int64_t kPrintingPollMs = 250;
// A printer that reports itself busy printing for this long without a
// pause is stuck: the wait gives up instead of holding the host's call and
// the device for ever. The longest report a printer prints takes minutes.
constexpr int64_t kMaxBusyMs = int64_t{15} * 60 * 1000;

// Device errors of a printer busy with what it printed last, and how often
// a command so refused is asked again.
constexpr uint8_t kStillPrinting = 0x50;
// Together with kStillPrinting, the only device errors IsBusyRefusal treats as worth retrying.
constexpr uint8_t kAwaitingContinue = 0x58;
// Total attempts, not retries: the first try plus at most five more, in both WhenIdle and
// QueryState.
constexpr int kBusyTries = 6;

// Table 17, row 1, field 7: 1 when documents are not printed on paper.
constexpr uint8_t kPrintSettingTable = 17;
// Written in row 1 by WritePrintSetting as a one-byte value.
constexpr uint8_t kPrintSettingField = 7;

using layout::FieldStructAnswer;
using layout::FieldStructRequest;
using layout::FindDocumentAnswer;
using layout::FindDocumentRequest;
using layout::FnStatusAnswer;
using layout::ReadTableAnswer;
using layout::ReadTableRequest;
using layout::ShiftStatusAnswer;
using layout::StateAnswer;
using layout::WriteTableRequest;

}  // namespace

const char* FfdVersionName(uint8_t index) {
  return index < kFfdNames.size() ? kFfdNames[index] : "?";
}

// Relies on the low-level error codes from kLowSendError to kLowBadAnswer being contiguous; both
// ends count.
bool IsLinkFailure(int32_t code) {
  return code == kPortOpenError || (code >= kLowSendError && code <= kLowBadAnswer);
}

// The magnitude is taken in unsigned arithmetic, so the most negative int64 does not overflow. For
// example, -1234 gives "-12.34" and 5 gives "0.05".
std::string MoneyText(int64_t hundredths) {
  const uint64_t magnitude =
      hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths) : static_cast<uint64_t>(hundredths);
  return Format("%s%llu.%02llu", hundredths < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
}

std::string PaperOutText() {
  return "Вставьте ленту в регистратор.\r\nДля продолжения печати нажмите \"ОК\"";
}

// Only the two listed modes map specially; every other mode, a document-open mode included, counts
// as an open shift.
ShiftState PrinterState::Shift() const {
  switch (Mode()) {
    case kModeShiftOver24h:
      return ShiftState::Opened24hExceeded;
    case kModeShiftClosed:
      return ShiftState::Closed;
    default:
      return ShiftState::Opened;
  }
}

// While the storage reports an open shift, the last closed one is the previous number. For
// example, open shift 7 gives 6 and closed shift 7 gives 7. An open shift 0 stays 0 and does not
// wrap.
uint16_t PrinterState::FnLastClosedShift() const {
  return fnShiftOpen != 0 && fnShiftNumber > 0 ? static_cast<uint16_t>(fnShiftNumber - 1)
                                               : fnShiftNumber;
}

// The printer keeps references to the link, log, callbacks, clock, parameters and own result, so
// all of them must outlive it.
TPrinter::TPrinter(TLowLvl& link, TLog& log, TCallBacks& callbacks, platform::Clock& clock,
                   TParameters& parameters, TUFRresult& ownResult)
    : link_(link),
      log_(log),
      callbacks_(callbacks),
      clock_(clock),
      parameters_(parameters),
      ownResult_(ownResult),
      pending_(std::make_unique<TPendingDocuments>(log)) {}

TPrinter::~TPrinter() = default;

// Replaces the store outright: the old one's loaded mark and holder count are dropped with it.
void TPrinter::KeepPendingIn(std::string folder, std::string prefix) {
  pending_ = std::make_unique<TPendingDocuments>(log_, std::move(folder), std::move(prefix));
}

// A request that recorded an error while being built is refused with that text and the command's
// identifier.
bool CheckRequest(const CommandRequest& request, TUFRresult& result) {
  if (request.Error().empty()) return true;
  result.Set(kLogicError, request.Error(), CommandIdentifier(request.Code()));
  return false;
}

// An invalid request is logged and never reaches the link. Otherwise the link keeps the answer,
// which Answer, AnswerBytes and DeviceError read afterwards.
bool TPrinter::Execute(const CommandRequest& request, TUFRresult& result) {
  if (!CheckRequest(request, result)) {
    log_.Write(kLogWarning, result.FullText());
    return false;
  }
  return link_.SendCommand(request.Code(), request.Parameters(), result);
}

// Commands without parameters skip the request check.
bool TPrinter::Execute(BareCommand command, TUFRresult& result) {
  return link_.SendCommand(command.Code(), {}, result);
}

// The device's error code is the first byte of the last answer; with no answer bytes there is
// none.
std::optional<uint8_t> TPrinter::DeviceError() const {
  const Bytes& answer = link_.Answer();
  if (answer.empty()) return std::nullopt;
  return answer[0];
}

// Only a device refusal (kLogicError) with one of the two busy codes qualifies; link failures are
// never retried here.
bool TPrinter::IsBusyRefusal(const TUFRresult& result) const {
  if (result.Code() != kLogicError) return false;
  const auto error = DeviceError();
  return error == kStillPrinting || error == kAwaitingContinue;
}

// The wait uses its own result, so a failed wait returns false with the attempt's refusal still in
// result. The wait never asks the operator for a cancel button.
bool TPrinter::WhenIdle(const std::function<bool(TUFRresult&)>& attempt, TUFRresult& result) {
  for (int tries = 1;; ++tries) {
    if (attempt(result)) return true;
    if (tries >= kBusyTries || !IsBusyRefusal(result)) return false;
    TUFRresult wait;
    if (!WaitPrinting(false, wait)) return false;
  }
}

const Bytes& TPrinter::AnswerBytes() const {
  return link_.Answer();
}

// Throws instead of misreading bytes when a layout is applied to the answer of a different
// command; the message names the first accepted code.
void TPrinter::CheckAnswerOf(std::span<const uint16_t> codes) const {
  const uint32_t last = link_.CommandCode();
  if (std::find(codes.begin(), codes.end(), last) != codes.end()) return;
  throw TAssertion(
      Format("The answer of %s is read by the layout of %s", CommandIdentifier(last).c_str(),
             CommandIdentifier(codes.front()).c_str()),
      "Tessan.drv/uProto");
}

// Retries busy refusals by sleeping, not by calling WaitPrinting, because WaitPrinting itself
// calls this method.
bool TPrinter::QueryState(TUFRresult& result) {
  bool ok = Execute(cmd::k11_GET_STATE, result);
  // Even the state query may be refused while the printer is busy; the
  // print wait runs on it, so it waits out such a refusal by itself.
  for (int tries = 1; !ok && tries < kBusyTries && IsBusyRefusal(result); ++tries) {
    clock_.SleepMs(kPrintingPollMs);
    ok = Execute(cmd::k11_GET_STATE, result);
  }
  if (ok) {
    const auto answer = Answer<StateAnswer>();
    state_.operatorNumber = answer.Get<StateAnswer::Operator>();
    state_.documentNumber = answer.Get<StateAnswer::DocumentNumber>();
    state_.flags = answer.Get<StateAnswer::Flags>();
    state_.modeByte = answer.Get<StateAnswer::Mode>();
    state_.submode = answer.Get<StateAnswer::Submode>();
    state_.serialNumber = std::to_string(answer.Get<StateAnswer::SerialNumber>());
    state_.lastClosedShift = answer.Get<StateAnswer::LastClosedShift>();
    // The other fields are already updated when the clock fails to parse, yet the call still
    // reports failure.
    if (const auto time = answer.Get<StateAnswer::Clock>()) {
      state_.deviceTime = *time;
    } else {
      result.Set(kLogicError, "TryEncodeDateTime failed", "TProto.FR_11_GetState");
      ok = false;
    }
  }
  // Every failure, busy or not, is logged with the full result text.
  if (!ok) log_.Write(kLogWarning, result.FullText());
  return ok;
}

// Only the storage's shift fields change; FnLastClosedShift reads them.
bool TPrinter::QueryShift(TUFRresult& result) {
  if (!Execute(cmd::kFF40_GET_SHIFT_STATUS, result)) return false;
  const auto answer = Answer<ShiftStatusAnswer>();
  state_.fnShiftOpen = answer.Get<ShiftStatusAnswer::Open>();
  state_.fnShiftNumber = answer.Get<ShiftStatusAnswer::Shift>();
  state_.receiptNumberInShift = answer.Get<ShiftStatusAnswer::ReceiptInShift>();
  return true;
}

// Returns the host dialog's answer code unchanged; a cancel button and the confirmation kind come
// only with offerCancel.
int32_t TPrinter::ShowMessage(const std::string& caption, const std::string& text,
                              bool offerCancel) {
  const uint16_t buttons = offerCancel ? UFR_BTN_OK | UFR_BTN_CANCEL : UFR_BTN_OK;
  return callbacks_.ShowCashDialog(caption, text, 0xFFFFFFFFu, kPlacementNone, buttons,
                                   offerCancel ? DialogKind::Confirmation : DialogKind::Warning);
}

bool TPrinter::AskForPaper(bool offerCancel) {
  const int32_t answer = ShowMessage(kPaperOutCaption, PaperOutText(), offerCancel);
  // Only OK, Yes or Retry mean paper was loaded; any other answer ends the wait.
  return answer == UFR_MR_OK || answer == UFR_MR_YES || answer == UFR_MR_RETRY;
}

// Loops until the submode is idle, re-querying state after each pause; a first query that already
// shows idle returns at once without logging.
bool TPrinter::WaitPrinting(bool askOperator, TUFRresult& result) {
  if (!QueryState(result)) return false;
  bool waited = false;
  // Time spent busy; the time an operator needs to load paper is not counted.
  int64_t busySince = clock_.MonotonicMs();
  while (state_.submode != kSubmodeIdle) {
    waited = true;
    log_.Writef(kLogDevice, "Submode= %d. Wait to end printing", state_.submode);
    int64_t pauseMs = kPrintingPollMs;
    switch (state_.submode) {
      case kSubmodePassivePaperOut:
      case kSubmodeActivePaperOut: {
        // Without an operator to load paper (no dialog, or the dialog was
        // cancelled) the wait would ask the printer for ever: it ends here.
        const int64_t askedAt = clock_.MonotonicMs();
        // askOperator only decides whether the dialog offers a cancel.
        if (!AskForPaper(askOperator)) {
          result.Set(kLogicError, kPaperOutCaption, "TProto.WaitPrinting");
          log_.Write(kLogWarning, result.FullText());
          return false;
        }
        // For example, if a dialog stays open 10 minutes, the start moves 10 minutes later, so
        // only the printer's own busy time counts toward kMaxBusyMs.
        busySince += clock_.MonotonicMs() - askedAt;
        break;
      }
      case kSubmodeAfterPaperOut:
        // The printer goes on from where the paper ran out. It needs a moment
        // before its state shows it, and a printer that stays here although
        // it accepts B0 is as stuck as one that prints for ever.
        if (!Execute(cmd::kB0_CONTINUE_PRINT, result)) return false;
        break;
      case kSubmodeLongReport:
        pauseMs = kLongReportPollMs;
        break;
      default:
        break;
    }
    // Checked after the submode is handled and before sleeping. 15 minutes of continuous busy time
    // fails the wait with the submode in the message.
    if (clock_.MonotonicMs() - busySince > kMaxBusyMs) {
      result.Set(kLogicError, Format("Printer stays busy in submode %d", state_.submode),
                 "TProto.WaitPrinting");
      log_.Write(kLogWarning, result.FullText());
      return false;
    }
    clock_.SleepMs(pauseMs);
    if (!QueryState(result)) return false;
  }
  if (waited) log_.Write(kLogDevice, "Wait printing done");
  return true;
}

// Steps run in order, each through WhenIdle: wait, restore the print setting, void an open receipt
// and wait again, then cancel an open storage document. The first failing step stops the rest.
bool TPrinter::CleanUp(bool askOperator, TUFRresult& result) {
  if (!WaitPrinting(askOperator, result)) return false;
  if (printSettingToRestore_) {
    if (!WhenIdle([&](TUFRresult& r) { return WritePrintSetting(*printSettingToRestore_, r); },
                  result)) {
      return false;
    }
    // Cleared only after a successful write, so a failed clean-up retries the restore next time.
    printSettingToRestore_.reset();
  }
  if (state_.Mode() == kModeDocumentOpen) {
    if (!WhenIdle([&](TUFRresult& r) { return Execute(cmd::k88_VOID_RECEIPT, r); }, result)) {
      return false;
    }
    if (!WaitPrinting(askOperator, result)) return false;
  }
  if (!WhenIdle([&](TUFRresult& r) { return QueryFnStatus(r); }, result)) return false;
  // fnOpenDocument comes from the FF01 query just made, not from an older cached value.
  if (state_.fnOpenDocument != 0 &&
      !WhenIdle([&](TUFRresult& r) { return Execute(cmd::kFF08_CANCELDOC, r); }, result)) {
    return false;
  }
  return true;
}

// Runs without offering a cancel and records into the printer's own result, so the caller's result
// keeps the original failure. Exceptions are logged and swallowed.
void TPrinter::CleanUpAfterFailure() {
  try {
    CleanUp(false, ownResult_);
  } catch (...) {
    log_.Write(kLogWarning, "Clean-up after a failure: " + CurrentExceptionText());
  }
}

bool TPrinter::ReadField(uint8_t table, uint16_t row, uint8_t field, Bytes& value,
                         TUFRresult& result) {
  if (!Execute(Request<ReadTableRequest>()
                   .Set<ReadTableRequest::Table>(table)
                   .Set<ReadTableRequest::Row>(row)
                   .Set<ReadTableRequest::Field>(field),
               result)) {
    return false;
  }
  // The raw field bytes are returned as the device sent them, without any size check.
  value = Answer<ReadTableAnswer>().Get<ReadTableAnswer::Value>();
  return true;
}

// Reads the field's size first, then fits the value to it: shorter values are zero-padded and
// longer ones cut.
bool TPrinter::WriteField(uint8_t table, uint16_t row, uint8_t field, Bytes value,
                          TUFRresult& result, std::optional<Bytes>* replaced) {
  if (!Execute(Request<FieldStructRequest>()
                   .Set<FieldStructRequest::Table>(table)
                   .Set<FieldStructRequest::Field>(field),
               result)) {
    return false;
  }
  const size_t size = Answer<FieldStructAnswer>().Get<FieldStructAnswer::Size>();
  value.resize(size, 0);
  Bytes current;
  if (!ReadField(table, row, field, current, result)) return false;
  // An answer shorter than the field does not tell what the field holds
  // (an older firmware, a damaged answer): it is written all the same, and
  // what it held stays unknown.
  const bool known = current.size() >= size;
  current.resize(size, 0);
  // An equal value skips the write and leaves replaced untouched, which tells the caller nothing
  // changed.
  if (known && current == value) return true;
  // From here the field may hold the new value even when the write fails
  // (its answer lost): whoever puts the old one back must know it.
  if (replaced != nullptr) *replaced = known ? std::move(current) : Bytes{};
  return Execute(Request<WriteTableRequest>()
                     .Set<WriteTableRequest::Table>(table)
                     .Set<WriteTableRequest::Row>(row)
                     .Set<WriteTableRequest::Field>(field)
                     .Set<WriteTableRequest::Value>(value),
                 result);
}

bool TPrinter::WritePrintSetting(uint8_t value, TUFRresult& result,
                                 std::optional<Bytes>* replaced) {
  return WriteField(kPrintSettingTable, 1, kPrintSettingField, {value}, result, replaced);
}

// Packs the tag and value as one TLV and sends it with FF0C.
bool TPrinter::SendAttribute(uint16_t tag, std::string_view value, TUFRresult& result) {
  return Execute(Request<layout::AttributeRequest>(cmd::kFF0C_SET_OFD_TLV)
                     .Set<layout::AttributeRequest::Tlv>(PackTLV(tag, value)),
                 result);
}

// Same packing as SendAttribute, but sent with FF4D.
bool TPrinter::SendOperationAttribute(uint16_t tag, std::string_view value, TUFRresult& result) {
  return Execute(Request<layout::AttributeRequest>(cmd::kFF4D_SET_OFD_TLV_CMD)
                     .Set<layout::AttributeRequest::Tlv>(PackTLV(tag, value)),
                 result);
}

// The length is counted in CP866 bytes after conversion. For example, with maxLength 6, "ABC" and
// pad, "ABC   " is sent; without pad only "ABC" is sent.
bool TPrinter::SendTextAttribute(uint16_t tag, size_t maxLength, std::string_view utf8, bool pad,
                                 TUFRresult& result) {
  std::string text = Utf8ToCp866(utf8);
  if (text.size() > maxLength) text.resize(maxLength);
  if (pad) text.resize(maxLength, ' ');
  return SendAttribute(tag, text, result);
}

bool TPrinter::SendTimeAttribute(uint16_t tag, TDateTime value, TUFRresult& result) {
  return SendAttribute(tag, PackUnixTime(value), result);
}

// A missing open-document field reads as 0, which CleanUp takes as no open document; the last
// document stays optional.
bool TPrinter::QueryFnStatus(TUFRresult& result) {
  if (!Execute(cmd::kFF01_GET_FN_STATUS, result)) return false;
  const auto answer = Answer<FnStatusAnswer>();
  state_.fnOpenDocument = answer.Find<FnStatusAnswer::OpenDocument>().value_or(0);
  state_.lastFnDocument = answer.Find<FnStatusAnswer::LastDocument>();
  return true;
}

bool TPrinter::FnNumber(std::string& number, TUFRresult& result) {
  if (!QueryFnStatus(result)) return false;
  // Reads the number from the FF01 answer still held by the link, so nothing may be sent between
  // the query and this read.
  number = Answer<FnStatusAnswer>().Get<FnStatusAnswer::Number>();
  return true;
}

bool TPrinter::FindDocument(uint32_t number, StoredDocument& found, TUFRresult& result) {
  if (!Execute(Request<FindDocumentRequest>().Set<FindDocumentRequest::Number>(number), result)) {
    return false;
  }
  const auto answer = Answer<FindDocumentAnswer>();
  // An answer without a type fails with kLowBadAnswer, which IsLinkFailure counts as a link
  // failure.
  if (!answer.Has<FindDocumentAnswer::Type>()) {
    result.Set(kLowBadAnswer, Format("The storage's answer about document %u is empty", number));
    return false;
  }
  found = StoredDocument{};
  found.type = answer.Get<FindDocumentAnswer::Type>();
  found.time = answer.Find<FindDocumentAnswer::Time>();
  // A missing number falls back to the requested one, and a missing sign to 0.
  found.number = answer.Find<FindDocumentAnswer::Number>().value_or(number);
  found.sign = answer.Find<FindDocumentAnswer::Sign>().value_or(0);
  found.operation = answer.Find<FindDocumentAnswer::Operation>();
  found.total = answer.Find<FindDocumentAnswer::Total>();
  return true;
}

bool TPrinter::SerialText(std::string& text, TUFRresult& result) {
  // Source 1 gives the storage number, 2 gives the storage number, "#" and the device serial, and
  // anything else gives the device serial. Each source triggers only the queries it needs.
  const int32_t source = settings_.serialSource;
  std::string fn;
  if ((source == 1 || source == 2) && !FnNumber(fn, result)) return false;
  if (source != 1 && !QueryState(result)) return false;
  switch (source) {
    case 1:
      text = fn;
      break;
    case 2:
      text = fn + "#" + state_.serialNumber;
      break;
    default:
      text = state_.serialNumber;
      break;
  }
  return true;
}

std::string TPrinter::LimitsMessage(std::string_view name, int64_t value, int64_t minimum,
                                    int64_t maximum) {
  // Both bounds are inclusive. For example, value 11 with limits 1 and 10 gives "Invalid Qty value
  // 11, must be in limits [1...10]".
  if (value >= minimum && value <= maximum) return {};
  return Format("Invalid %.*s value %lld, must be in limits [%lld...%lld]",
                static_cast<int>(name.size()), name.data(), static_cast<long long>(value),
                static_cast<long long>(minimum), static_cast<long long>(maximum));
}

bool TPrinter::CheckLimits(std::string_view name, int64_t value, int64_t minimum, int64_t maximum,
                           TUFRresult& result) {
  const std::string message = LimitsMessage(name, value, minimum, maximum);
  // An empty message means the value is within range; otherwise the message becomes a logic error.
  if (message.empty()) return true;
  result.Set(kLogicError, message);
  return false;
}

}  // namespace tessan
