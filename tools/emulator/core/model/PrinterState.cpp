#include "core/model/PrinterState.h"

#include "core/model/state/Registers.h"

namespace tessan::emu {
namespace {

constexpr uint16_t kShiftNumberTag = 1038;
constexpr uint16_t kReceiptsInShiftTag = 1118;
// Table 1, field 2: the Z report zeroes the cash in the drawer.
constexpr uint8_t kZeroDrawerField = 2;

}  // namespace

void PrinterState::SetMode(uint8_t modeByte, TDateTime now) {
  mode = modeByte;
  switch (ModeNumber()) {
    case modes::kShiftOpen:
      if (!shift.open) shift.openedAt = now;
      shift.open = true;
      break;
    case modes::kShiftOpen24h:
      if (!shift.open || now - shift.openedAt < 1.0) shift.openedAt = now - 1.0;
      shift.open = true;
      break;
    case modes::kShiftClosed:
      shift.open = false;
      break;
    default:
      break;
  }
}

void PrinterState::SetShiftOpen(bool open, TDateTime now) {
  const uint8_t m = ModeNumber();
  if (m == modes::kShiftOpen || m == modes::kShiftOpen24h || m == modes::kShiftClosed) {
    SetMode(open ? modes::kShiftOpen : modes::kShiftClosed, now);
  } else {
    if (open && !shift.open) shift.openedAt = now;
    shift.open = open;
  }
}

void PrinterState::Advance(int64_t nowMs, TDateTime now) {
  Apply(mechanism.Advance(nowMs), now);
  if (shift.open && ModeNumber() == modes::kShiftOpen && now - shift.openedAt >= 1.0) {
    mode = modes::kShiftOpen24h;
  }
}

bool PrinterState::PrintsOnPaper() const {
  return tables.Number(tables::kRegional, 1, tables::kDoNotPrintField) == 0;
}

uint8_t PrinterState::PrintRefusal() const {
  const uint8_t refusal = mechanism.PrintRefusal();
  // Without paper output only a print still running stands in the way.
  if (!PrintsOnPaper() && refusal != errors::kPrinting) return errors::kOk;
  return refusal;
}

void PrinterState::Print(PrintKind kind, AfterPrint after, int64_t nowMs, TDateTime now) {
  if (!PrintsOnPaper()) return Apply(after, now);
  mechanism.StartPrint(kind, after, nowMs);
  Apply(mechanism.Advance(nowMs), now);
}

void PrinterState::OpenShift(TDateTime now) {
  ++shift.number;
  shift.receiptNumber = 0;
  SetMode(modes::kShiftOpen, now);
  shift.openedAt = now;
  fn.openDocument = fnDocuments::kNone;
  fn.documentData = 0;
  Bytes body;
  PutTlv(body, kShiftNumberTag, TlvNumber(shift.number, 4));
  JournalEntry entry;
  entry.shift = shift.number;
  fn.Issue(fdTypes::kShiftOpening, now, std::move(body), std::move(entry));
}

void PrinterState::CloseShift(TDateTime now) {
  SetMode(modes::kShiftClosed, now);
  fn.openDocument = fnDocuments::kNone;
  fn.documentData = 0;
  Bytes body;
  PutTlv(body, kShiftNumberTag, TlvNumber(shift.number, 4));
  PutTlv(body, kReceiptsInShiftTag, TlvNumber(shift.receiptNumber, 4));
  JournalEntry entry;
  entry.shift = shift.number;
  entry.receiptsInShift = shift.receiptNumber;
  fn.Issue(fdTypes::kShiftClosing, now, std::move(body), std::move(entry));
  ResetShiftRegisters(shift, tables.Number(tables::kTypeAndMode, 1, kZeroDrawerField) != 0);
}

uint8_t PrinterState::IdleMode() const {
  if (!shift.open) return modes::kShiftClosed;
  return ModeNumber() == modes::kShiftOpen24h ? modes::kShiftOpen24h : modes::kShiftOpen;
}

uint8_t PrinterState::ShiftRefusal() const {
  switch (ModeNumber()) {
    case modes::kShiftOpen:
      return errors::kOk;
    case modes::kShiftOpen24h:
      return errors::kShiftOver24h;
    case modes::kShiftClosed:
      return errors::kShiftNotOpen;
    case modes::kDocumentOpen:
      return errors::kReceiptOpen;
    default:
      return errors::kWrongMode;
  }
}

uint8_t PrinterState::FfdVersion() const {
  return static_cast<uint8_t>(tables.Number(tables::kRegional, 1, tables::kFfdVersionField));
}

void PrinterState::Apply(AfterPrint after, TDateTime now) {
  switch (after) {
    case AfterPrint::kCloseShift:
      CloseShift(now);
      break;
    case AfterPrint::kNothing:
      break;
  }
}

}  // namespace tessan::emu
