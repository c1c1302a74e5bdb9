// The shift and what goes with it: the storage's shift documents, opening
// the shift, the Z report that closes it when its print is through, the
// printer's other reports and the cash put into or taken out of the drawer.
#include "base/Text.h"
#include "core/model/PrinterState.h"
#include "core/model/Printout.h"
#include "core/model/Reports.h"
#include "core/model/state/Registers.h"

namespace tessan::emu {
namespace {

constexpr uint16_t kShiftNumberTag = 1038;
constexpr uint16_t kReceiptsInShiftTag = 1118;
constexpr uint16_t kFfdVersionTag = 1209;
constexpr uint16_t kDocumentsInShiftTag = 1111;
constexpr uint16_t kUnsentTag = 1097;
constexpr uint16_t kFirstUnsentTimeTag = 1098;
// Table 1, field 2: the Z report zeroes the cash in the drawer.
constexpr uint8_t kZeroDrawerField = 2;

// The modes in which a report or a shift command makes sense at all. An
// open receipt comes first, as the printer sees it.
uint8_t ShiftModeRefusal(const PrinterState& s) {
  switch (s.ModeNumber()) {
    case modes::kShiftOpen:
    case modes::kShiftOpen24h:
    case modes::kShiftClosed:
      return errors::kOk;
    case modes::kDocumentOpen:
      return errors::kReceiptOpen;
    default:
      return errors::kWrongMode;
  }
}

// A report's last line: the printer's date and time.
void DateLine(Printout& out, TDateTime now) {
  out.Pair("", FormatDateTime("dd.mm.yy hh:nn", now));
}

}  // namespace

void PrinterState::StartShift(TDateTime now) {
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

void PrinterState::EndShift(TDateTime now) {
  SetMode(modes::kShiftClosed, now);
  fn.openDocument = fnDocuments::kNone;
  fn.documentData = 0;
  // The closing document counts itself among the shift's documents and the
  // unsent ones.
  uint32_t documents = 1;
  for (const JournalEntry& e : fn.journal)
    documents += e.shift == shift.number ? 1 : 0;
  const TDateTime firstUnsent = fn.ofd.unsent.empty() ? now : fn.ofd.unsent.front().time;
  Bytes body;
  PutTlv(body, kShiftNumberTag, TlvNumber(shift.number, 4));
  PutTlv(body, kReceiptsInShiftTag, TlvNumber(shift.receiptNumber, 4));
  PutTlv(body, kDocumentsInShiftTag, TlvNumber(documents, 4));
  PutTlv(body, kUnsentTag, TlvNumber(fn.ofd.unsent.size() + 1, 4));
  PutTlv(body, kFirstUnsentTimeTag,
         TlvNumber(static_cast<uint64_t>(ToUnixSeconds(firstUnsent)), 4));
  PutTlv(body, kFfdVersionTag, TlvNumber(FfdVersion(), 1));
  JournalEntry entry;
  entry.shift = shift.number;
  entry.receiptsInShift = shift.receiptNumber;
  const JournalEntry& made =
      fn.Issue(fdTypes::kShiftClosing, now, std::move(body), std::move(entry));
  printed.Add({document.number, "shift-close", now, made.number, made.sign, std::nullopt});
  ResetShiftRegisters(shift, tables.Number(tables::kTypeAndMode, 1, kZeroDrawerField) != 0);

  // The Z report's end goes on paper once its document exists: what the
  // storage says of the shift and of its queue, and the document's sign.
  Printout out(*this);
  out.Pair("ФД ЗА СМЕНУ:", std::to_string(documents));
  out.Pair("НЕПЕРЕДАННЫХ ФД:", std::to_string(fn.ofd.unsent.size()));
  out.Pair("ФД НЕ ПЕРЕДАН С:", FormatDateTime("dd.mm.yy hh:nn", firstUnsent));
  out.FfdVersion();
  out.FiscalFooter(made);
  out.Cut();
}

uint8_t PrinterState::BeginShiftOpening() {
  if (shift.open || fn.openDocument != fnDocuments::kNone) return errors::kFnState;
  fn.openDocument = fnDocuments::kShiftOpening;
  return errors::kOk;
}

uint8_t PrinterState::BeginShiftClosing() {
  if (!shift.open || fn.openDocument != fnDocuments::kNone) return errors::kFnState;
  fn.openDocument = fnDocuments::kShiftClosing;
  return errors::kOk;
}

uint8_t PrinterState::CancelStorageDocument() {
  if (fn.openDocument == fnDocuments::kNone) return errors::kFnState;
  fn.CancelDocument();
  return errors::kOk;
}

uint8_t PrinterState::OpenShift(int64_t nowMs, TDateTime now) {
  if (const uint8_t err = ShiftModeRefusal(*this)) return err;
  if (shift.open) return errors::kShiftIsOpen;
  if (fn.openDocument != fnDocuments::kNone && fn.openDocument != fnDocuments::kShiftOpening) {
    return errors::kFnState;
  }
  if (const uint8_t err = PrintRefusal()) return err;
  ++document.number;
  StartShift(now);
  printed.Add({document.number, "shift-open", now, fn.journal.back().number, fn.journal.back().sign,
               std::nullopt});
  Printout out(*this);
  out.Registration();
  out.Centre("ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ");
  out.Register(&fn.journal.back());
  out.FfdVersion();
  out.FiscalFooter(fn.journal.back());
  out.Cut();
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::PrintZReport(int64_t nowMs, TDateTime now) {
  if (const uint8_t err = ShiftModeRefusal(*this)) return err;
  if (!shift.open) return errors::kShiftNotOpen;
  if (fn.openDocument != fnDocuments::kNone && fn.openDocument != fnDocuments::kShiftClosing) {
    return errors::kFnState;
  }
  if (const uint8_t err = PrintRefusal()) return err;
  ++document.number;
  // The report shows the shift as it ends; the storage's closing document
  // comes when the print is through, and the report's end with it
  // (EndShift).
  Printout out(*this);
  out.Registration();
  out.Centre("ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ");
  out.Pair("СМЕНА:", std::to_string(shift.number));
  out.ShiftTotals();
  out.Pair("ЧЕКОВ ЗА СМЕНУ:", std::to_string(shift.receiptNumber));
  out.Register(nullptr);
  Print(PrintKind::kReport, AfterPrint::kCloseShift, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::PrintReport(const char* kind, const std::function<void(Printout&)>& body,
                                  int64_t nowMs, TDateTime now) {
  if (const uint8_t err = ShiftModeRefusal(*this)) return err;
  if (const uint8_t err = PrintRefusal()) return err;
  Printout out(*this);
  out.Registration();
  body(out);
  out.Register(nullptr);
  DateLine(out, now);
  out.Cut();
  ++document.number;
  printed.Add({document.number, kind, now, 0, 0, std::nullopt});
  Print(PrintKind::kReport, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::MakeSettlementsReport(int64_t nowMs, TDateTime now, uint32_t& unsent,
                                            TDateTime& firstUnsent) {
  if (const uint8_t err = ShiftModeRefusal(*this)) return err;
  if (fn.openDocument != fnDocuments::kNone) return errors::kFnState;
  if (const uint8_t err = PrintRefusal()) return err;
  unsent = static_cast<uint32_t>(fn.ofd.unsent.size());
  firstUnsent = fn.ofd.unsent.empty() ? now : fn.ofd.unsent.front().time;
  Printout out(*this);
  out.Registration();
  OfdReportLines(out, *this);
  Bytes body;
  PutTlv(body, kUnsentTag, TlvNumber(unsent, 4));
  PutTlv(body, kFirstUnsentTimeTag,
         TlvNumber(static_cast<uint64_t>(ToUnixSeconds(firstUnsent)), 4));
  JournalEntry entry;
  entry.shift = shift.number;
  const JournalEntry& made =
      fn.Issue(fdTypes::kSettlementsReport, now, std::move(body), std::move(entry));
  ++document.number;
  printed.Add({document.number, "settlements-report", now, made.number, made.sign, std::nullopt});
  out.FiscalFooter(made);
  out.Cut();
  Print(PrintKind::kReport, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::MoveCash(bool deposit, uint64_t amount, int64_t nowMs, TDateTime now) {
  if (const uint8_t err = ShiftRefusal()) return err;
  if (amount == 0) return errors::kBadParameters;
  if (!deposit && shift.cashRegisters[registers::kCashInDrawer] < amount) {
    return errors::kNotEnoughCash;
  }
  if (const uint8_t err = PrintRefusal()) return err;
  RecordCash(shift, deposit, amount);
  ++document.number;
  printed.Add({document.number, deposit ? "cash-in" : "cash-out", now, 0, 0, amount});
  Printout out(*this);
  out.Registration();
  out.Centre(deposit ? "ВНЕСЕНИЕ" : "ВЫПЛАТА");
  out.Pair("СМЕНА:", std::to_string(shift.number));
  out.Pair("СУММА", "=" + MoneyText(amount));
  out.Pair("НАЛИЧНЫХ В КАССЕ", "=" + MoneyText(shift.cashRegisters[registers::kCashInDrawer]));
  out.Register(nullptr);
  DateLine(out, now);
  out.Cut();
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

}  // namespace tessan::emu
