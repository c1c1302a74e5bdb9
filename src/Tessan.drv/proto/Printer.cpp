#include "Tessan.drv/proto/Printer.h"

#include <array>

#include "Tessan.drv/command/CommandCodes.h"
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

constexpr std::array<const char*, kFfdVersionCount> kFfdNames = {"1.0 Beta", "1.0 New", "1.05",
                                                                 "1.1", "1.2"};

// How long the print wait sleeps between state queries while the printer
// prints a long report, and while it prints anything else.
constexpr int64_t kLongReportPollMs = 500;
constexpr int64_t kPrintingPollMs = 250;
// A printer that reports itself busy printing for this long without a
// pause is stuck: the wait gives up instead of holding the host's call and
// the device for ever. The longest report a printer prints takes minutes.
constexpr int64_t kMaxBusyMs = int64_t{15} * 60 * 1000;

// The FF01 answer: the storage's open document, its number and its last
// fiscal document.
constexpr size_t kFnOpenDocumentByte = 2;
constexpr size_t kFnNumberByte = 11;
constexpr size_t kFnNumberWidth = 16;
constexpr size_t kLastFnDocumentByte = 27;

// The FF0A answer: type, date-time, number, fiscal sign, then for receipts
// the calculation sign and the total.
constexpr size_t kFoundTypeByte = 1;
constexpr size_t kFoundDateByte = 3;
constexpr size_t kFoundNumberByte = 8;
constexpr size_t kFoundSignByte = 12;
constexpr size_t kFoundOperationByte = 16;
constexpr size_t kFoundTotalByte = 17;

// The answer position of the field size in a field structure.
constexpr size_t kFieldStructSizeByte = 42;

}  // namespace

const char* FfdVersionName(uint8_t index) {
  return index < kFfdNames.size() ? kFfdNames[index] : "?";
}

bool IsLinkFailure(int32_t code) {
  return code == kPortOpenError || (code >= kLowNotReady && code <= kLowBadAnswer);
}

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

uint16_t PrinterState::FnLastClosedShift() const {
  return fnShiftOpen != 0 && fnShiftNumber > 0 ? static_cast<uint16_t>(fnShiftNumber - 1)
                                               : fnShiftNumber;
}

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

void TPrinter::KeepPendingIn(std::string path) {
  pending_ = std::make_unique<TPendingDocuments>(log_, std::move(path));
}

bool TPrinter::Execute(uint16_t code, const Bytes& parameters, TUFRresult& result) {
  return link_.SendCommand(code, parameters, result);
}

AnswerFields TPrinter::Answer() const {
  return AnswerFields(link_.Answer());
}

const Bytes& TPrinter::AnswerBytes() const {
  return link_.Answer();
}

bool TPrinter::QueryState(TUFRresult& result) {
  bool ok = Execute(cmd::k11_GET_STATE, {}, result);
  if (ok) {
    const AnswerFields answer = Answer();
    state_.operatorNumber = answer.Byte(1);
    state_.documentNumber = answer.Word(10);
    state_.flags = answer.Word(12);
    state_.modeByte = answer.Byte(14);
    state_.submode = answer.Byte(15);
    state_.serialNumber = std::to_string(answer.DWord(31));
    state_.lastClosedShift = answer.Word(35);
    if (const auto time = answer.StateDateTime(24)) {
      state_.deviceTime = *time;
    } else {
      result.Set(kLogicError, "TryEncodeDateTime failed", "TProto.FR_11_GetState");
      ok = false;
    }
  }
  if (!ok) log_.Write(kLogWarning, result.FullText());
  return ok;
}

bool TPrinter::QueryShift(TUFRresult& result) {
  if (!Execute(cmd::kFF40_GET_SHIFT_STATUS, {}, result)) return false;
  const AnswerFields answer = Answer();
  state_.fnShiftOpen = answer.Byte(1);
  state_.fnShiftNumber = answer.Word(2);
  state_.receiptNumberInShift = answer.Word(4);
  return true;
}

int32_t TPrinter::ShowMessage(const std::string& caption, const std::string& text,
                              bool offerCancel) {
  const uint16_t buttons = offerCancel ? UFR_BTN_OK | UFR_BTN_CANCEL : UFR_BTN_OK;
  return callbacks_.ShowCashDialog(caption, text, 0xFFFFFFFFu, kPlacementNone, buttons,
                                   offerCancel ? DialogKind::Confirmation : DialogKind::Warning);
}

bool TPrinter::AskForPaper(bool offerCancel) {
  const int32_t answer = ShowMessage(kPaperOutCaption, PaperOutText(), offerCancel);
  return answer == UFR_MR_OK || answer == UFR_MR_YES || answer == UFR_MR_RETRY;
}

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
        if (!AskForPaper(askOperator)) {
          result.Set(kLogicPaperOut, kPaperOutCaption, "TProto.WaitPrinting");
          log_.Write(kLogWarning, result.FullText());
          return false;
        }
        busySince += clock_.MonotonicMs() - askedAt;
        break;
      }
      case kSubmodeAfterPaperOut:
        // The printer goes on from where the paper ran out. It needs a moment
        // before its state shows it, and a printer that stays here although
        // it accepts B0 is as stuck as one that prints for ever.
        if (!link_.SendCommand(cmd::kB0_CONTINUE_PRINT, {}, result)) return false;
        break;
      case kSubmodeLongReport:
        pauseMs = kLongReportPollMs;
        break;
      default:
        break;
    }
    if (clock_.MonotonicMs() - busySince > kMaxBusyMs) {
      result.Set(kLogicPrinterNotReady, Format("Printer stays busy in submode %d", state_.submode),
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

bool TPrinter::CleanUp(bool askOperator, TUFRresult& result) {
  if (!WaitPrinting(askOperator, result)) return false;
  if (state_.Mode() == kModeDocumentOpen) {
    if (!Execute(cmd::k88_VOID_RECEIPT, {}, result)) return false;
    if (!WaitPrinting(askOperator, result)) return false;
  }
  if (!QueryFnStatus(result)) return false;
  if (state_.fnOpenDocument != 0 && !Execute(cmd::kFF08_CANCELDOC, {}, result)) return false;
  return true;
}

void TPrinter::CleanUpAfterFailure() {
  try {
    CleanUp(false, ownResult_);
  } catch (...) {
    log_.Write(kLogWarning, "Clean-up after a failure: " + CurrentExceptionText());
  }
}

bool TPrinter::ReadField(uint8_t table, uint16_t row, uint8_t field, Bytes& value,
                         TUFRresult& result) {
  if (!Execute(cmd::k1F_GET_TABLE, CommandParams().Byte(table).Word(row).Byte(field), result)) {
    return false;
  }
  value = Answer().Rest(1);
  return true;
}

bool TPrinter::WriteField(uint8_t table, uint16_t row, uint8_t field, Bytes value,
                          TUFRresult& result, std::optional<Bytes>* replaced) {
  if (!Execute(cmd::k2E_GET_FIELD_STRUCT, CommandParams().Byte(table).Byte(field), result)) {
    return false;
  }
  const size_t size = Answer().Byte(kFieldStructSizeByte);
  value.resize(size, 0);
  Bytes current;
  if (!ReadField(table, row, field, current, result)) return false;
  current.resize(size, 0);
  if (current == value) return true;
  if (!Execute(cmd::k1E_SET_TABLE, CommandParams().Byte(table).Word(row).Byte(field).Raw(value),
               result)) {
    return false;
  }
  if (replaced != nullptr) *replaced = std::move(current);
  return true;
}

bool TPrinter::SendAttribute(uint16_t tag, std::string_view value, TUFRresult& result) {
  const std::string tlv = PackTLV(tag, value);
  return Execute(cmd::kFF0C_SET_OFD_TLV, Bytes(tlv.begin(), tlv.end()), result);
}

bool TPrinter::SendOperationAttribute(uint16_t tag, std::string_view value, TUFRresult& result) {
  const std::string tlv = PackTLV(tag, value);
  return Execute(cmd::kFF4D_SET_OFD_TLV_CMD, Bytes(tlv.begin(), tlv.end()), result);
}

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

bool TPrinter::QueryFnStatus(TUFRresult& result) {
  if (!Execute(cmd::kFF01_GET_FN_STATUS, {}, result)) return false;
  const AnswerFields answer = Answer();
  state_.fnOpenDocument = answer.Has(kFnOpenDocumentByte) ? answer.Byte(kFnOpenDocumentByte) : 0;
  state_.lastFnDocument.reset();
  if (answer.Has(kLastFnDocumentByte, 4)) state_.lastFnDocument = answer.DWord(kLastFnDocumentByte);
  return true;
}

bool TPrinter::FnNumber(std::string& number, TUFRresult& result) {
  if (!QueryFnStatus(result)) return false;
  number = Answer().Text(kFnNumberByte, kFnNumberWidth);
  return true;
}

bool TPrinter::FindDocument(uint32_t number, StoredDocument& found, TUFRresult& result) {
  if (!Execute(cmd::kFF0A_FIND_FD_BY_NUMBER, CommandParams().DWord(number), result)) return false;
  const AnswerFields answer = Answer();
  if (!answer.Has(kFoundTypeByte)) {
    result.Set(kLowBadAnswer, Format("The storage's answer about document %u is empty", number));
    return false;
  }
  found = StoredDocument{};
  found.type = answer.Byte(kFoundTypeByte);
  found.time = answer.Has(kFoundDateByte, 5) ? answer.FnDateTime(kFoundDateByte) : std::nullopt;
  found.number = answer.Has(kFoundNumberByte, 4) ? answer.DWord(kFoundNumberByte) : number;
  found.sign = answer.Has(kFoundSignByte, 4) ? answer.DWord(kFoundSignByte) : 0;
  if (answer.Has(kFoundOperationByte)) found.operation = answer.Byte(kFoundOperationByte);
  if (answer.Has(kFoundTotalByte, kMoneyWidth)) found.total = answer.Money(kFoundTotalByte);
  return true;
}

bool TPrinter::SerialText(std::string& text, TUFRresult& result) {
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
  if (value >= minimum && value <= maximum) return {};
  return Format("Invalid %.*s value %lld, must be in limits [%lld...%lld]",
                static_cast<int>(name.size()), name.data(), static_cast<long long>(value),
                static_cast<long long>(minimum), static_cast<long long>(maximum));
}

bool TPrinter::CheckLimits(std::string_view name, int64_t value, int64_t minimum, int64_t maximum,
                           TUFRresult& result) {
  const std::string message = LimitsMessage(name, value, minimum, maximum);
  if (message.empty()) return true;
  result.Set(kLogicError, message);
  return false;
}

}  // namespace tessan
