// The receipt from 8D to its close (FF45) or void (88): positions, their
// attributes and marking codes, the attributes of the document. Inside an
// open receipt the printer buffers what it prints, so positions never wait
// for the print of the line before; the receipt goes on paper as one print
// when it closes.
#include <algorithm>

#include "base/Encoding.h"
#include "core/model/PrinterState.h"
#include "core/model/Printout.h"
#include "core/model/ReceiptClose.h"
#include "core/model/state/Registers.h"

namespace tessan::emu {
namespace {

constexpr uint64_t kComputedByPrinter = 0xFFFFFFFFFFull;  // a money field of all ones
constexpr uint64_t kMillion = 1000000;
constexpr size_t kMaxNameBytes = 128;
constexpr uint8_t kMaxDepartment = 16;
constexpr uint8_t kMaxPaymentMethod = 7;
constexpr uint16_t kTagBuyerContact = 1008;

const char* const kReceiptTitles[] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА"};

std::string Cp1251Name(const Bytes& raw) {
  std::string text(raw.begin(), raw.end());
  while (!text.empty() && text.back() == '\0')
    text.pop_back();
  return Cp1251ToUtf8(text);
}

bool KindAllowed(uint8_t kind, uint8_t ffd) {
  if (kind == 0) return false;
  if (ffd < 4) return kind <= 26;  // the kinds after 26 came with FFD 1.2
  return kind <= 27 || (kind >= 30 && kind <= 33);
}

// price x quantity in kopecks, half up, and whether `sum` is within a
// kopeck of it (what the storage accepts as the position's sum). The
// product of a 5-byte price and a 6-byte quantity needs more than 64 bits:
// the quantity is split at a whole unit, so that every partial product
// fits, and a result beyond 64 bits saturates (no money field holds it).
struct Priced {
  uint64_t kopecks = 0;    // price x quantity / 1000000, rounded down
  uint64_t remainder = 0;  // what the division left, below 1000000
  bool overflow = false;
};
Priced PriceTimes(uint64_t price, uint64_t quantity) {
  Priced p;
  uint64_t units = 0;
  p.overflow = __builtin_mul_overflow(price, quantity / kMillion, &units);
  const uint64_t parts = price * (quantity % kMillion);  // below 2^60
  p.overflow = p.overflow || __builtin_add_overflow(units, parts / kMillion, &p.kopecks);
  p.remainder = parts % kMillion;
  return p;
}
uint64_t PricedSum(uint64_t price, uint64_t quantity) {
  const Priced p = PriceTimes(price, quantity);
  if (p.overflow) return UINT64_MAX;
  return p.kopecks + (p.remainder >= kMillion / 2 ? 1 : 0);
}
bool SumMatches(uint64_t price, uint64_t quantity, uint64_t sum) {
  // |kopecks x 1000000 + remainder - sum x 1000000| <= 1000000
  const Priced p = PriceTimes(price, quantity);
  if (p.overflow) return false;
  return p.kopecks == sum || sum - p.kopecks == 1 || (p.kopecks - sum == 1 && p.remainder == 0);
}

// A buyer's telephone ("+" and digits) or e-mail address.
bool PlausibleContact(const Bytes& value) {
  const std::string text(value.begin(), value.end());
  if (text.find('@') != std::string::npos) return text.size() >= 3;
  return text.size() >= 2 && text[0] == '+' &&
         std::all_of(text.begin() + 1, text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

uint8_t PrinterState::OpenReceipt(uint8_t type, bool correction) {
  if (const uint8_t err = ShiftRefusal()) return err;
  if (fn.openDocument != fnDocuments::kNone) return errors::kFnState;
  if (const uint8_t err = PrintRefusal()) return err;
  Receipt opened;
  opened.type = type;
  opened.correction = correction;
  receipt = std::move(opened);
  mode = static_cast<uint8_t>(modes::kDocumentOpen | (type << 4));
  document.operations = 0;
  ++document.number;
  fn.openDocument = correction ? fnDocuments::kCorrection : fnDocuments::kReceipt;
  fn.documentData = 0;
  Printout out(*this);
  out.Registration();
  out.Centre(correction ? "КАССОВЫЙ ЧЕК КОРРЕКЦИИ" : "КАССОВЫЙ ЧЕК");
  out.Centre(kReceiptTitles[type]);
  return errors::kOk;
}

uint8_t PrinterState::AddPosition(Position p, const Bytes& name) {
  if (!receipt) return errors::kReceiptClosed;
  if (p.operation != receipt->Sign()) return errors::kWrongReceiptType;
  if (p.department > kMaxDepartment) return errors::kDepartmentRange;
  if (p.quantity == 0 || name.size() > kMaxNameBytes || p.method == 0 ||
      p.method > kMaxPaymentMethod || !KindAllowed(p.kind, FfdVersion()) ||
      !TaxRateOf(tables, p.taxByte)) {
    return errors::kBadParameters;
  }
  if (p.sum == kComputedByPrinter) {
    p.sum = PricedSum(p.price, p.quantity);
  } else if (!SumMatches(p.price, p.quantity, p.sum)) {
    // The storage takes a position only when its sum is price times
    // quantity to the kopeck.
    return errors::kBadParameters;
  }
  p.name = Cp1251Name(name);
  PrintPositions();
  receipt->positions.push_back(std::move(p));
  ++document.operations;
  return errors::kOk;
}

uint8_t PrinterState::AddPositionAttribute(const OneTlv& tlv) {
  if (!receipt) return errors::kReceiptClosed;
  if (receipt->positions.empty()) return errors::kMarkingSequence;
  if (tlv.error != errors::kOk) return tlv.error;
  Position& p = receipt->positions.back();
  p.attributes.insert(p.attributes.end(), tlv.whole.begin(), tlv.whole.end());
  p.attributeTags.push_back(tlv.tag);
  return errors::kOk;
}

uint8_t PrinterState::AddDocumentAttribute(const OneTlv& tlv) {
  if (fn.openDocument == fnDocuments::kNone) return errors::kFnState;
  if (tlv.error != errors::kOk) return tlv.error;
  if (tlv.tag == kTagBuyerContact &&
      !PlausibleContact(Bytes(tlv.whole.begin() + 4, tlv.whole.end()))) {
    return errors::kBadParameters;
  }
  fn.AddAttribute(tlv.tag, tlv.whole);
  return errors::kOk;
}

uint8_t PrinterState::AssignMarking(const std::string& code, bool notCheckedOnline) {
  if (!receipt) return errors::kReceiptClosed;
  if (receipt->positions.empty()) return errors::kMarkingSequence;
  if (!notCheckedOnline && (!marking.accepted || marking.checkedCode != code)) {
    return errors::kMarkingNotChecked;
  }
  receipt->positions.back().markingCode = code;
  marking.checkedCode.reset();
  marking.accepted = false;
  return errors::kOk;
}

uint8_t PrinterState::CloseReceipt(const ReceiptPayment& payment, int64_t nowMs, TDateTime now,
                                   IssuedDocument& issued) {
  if (!receipt) return errors::kReceiptClosed;
  if (const uint8_t err = PrintRefusal()) return err;
  // The checks, the payments and the change, the VAT.
  if (const uint8_t err = receipt->CloseRefusal(payment, fn.registeredTaxSystems)) return err;
  ClosedFigures figures = receipt->Settle(payment);
  figures.vatByTaxByte = receipt->VatByTaxByte(tables);
  if (!DrawerCovers(shift, CashMovement(receipt->type, figures))) return errors::kNotEnoughCash;

  // The storage's document and the journal's entry of it; the entry reads
  // the correction type from the attributes the document is about to take.
  ++shift.receiptNumber;
  const JournalEntry& made =
      fn.Issue(receipt->correction ? fdTypes::kCorrection : fdTypes::kReceipt, now,
               ReceiptDocument(*receipt, figures, shift, tables,
                               RegistrationTags(tables, operatorNumber, fn.attributes)),
               ReceiptJournalEntry(*receipt, figures, shift, fn.attributes));
  // The registers.
  RecordReceipt(shift, receipt->type, receipt->correction, figures, receipt->VatGroups(tables));
  RecordGoods(shift, *receipt);
  // The paper.
  PrintPositions();
  Printout out(*this);
  PrintReceiptEnd(out, figures, made, tables);

  issued = IssuedDocument{figures.change, shift.receiptNumber, made.number, made.sign};
  printed.Add({document.number, ReceiptKind(receipt->type, receipt->correction), now, made.number,
               made.sign, figures.total});
  EndReceipt();
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

uint8_t PrinterState::VoidReceipt(int64_t nowMs, TDateTime now) {
  if (ModeNumber() != modes::kDocumentOpen) return errors::kReceiptClosed;
  if (const uint8_t err = PrintRefusal()) return err;
  if (receipt) RecordVoid(shift, receipt->type);
  PrintPositions();
  printed.Add({document.number, "void", now, 0, 0, std::nullopt});
  EndReceipt();
  Printout out(*this);
  out.Centre("ЧЕК АННУЛИРОВАН");
  out.Cut();
  Print(PrintKind::kOperation, AfterPrint::kNothing, nowMs, now);
  return errors::kOk;
}

void PrinterState::PrintPositions() {
  if (!receipt) return;
  Printout out(*this);
  for (; receipt->printedPositions < receipt->positions.size(); ++receipt->printedPositions)
    PrintPosition(out, receipt->positions[receipt->printedPositions], tables, FfdVersion());
}

void PrinterState::EndReceipt() {
  receipt.reset();
  mode = IdleMode();
  document.operations = 0;
  fn.CancelDocument();
}

}  // namespace tessan::emu
