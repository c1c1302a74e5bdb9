// The receipt: 8D opens it, FF46 registers positions, FF4D binds
// attributes to the last position, FF0C gives attributes of the document,
// 89 reads the subtotal, FF45 closes it with the payments and makes the
// fiscal document, 88 voids it. FF0A finds a fiscal document again.
//
// Inside an open receipt the printer buffers what it prints, so positions
// and attributes never wait for the print of the line before; the receipt
// goes on paper as one print when it closes.
#include <algorithm>

#include "core/model/Printout.h"
#include "core/model/commands/Command.h"
#include "core/model/state/Registers.h"
#include "fpCommon/base/Encoding.h"
#include "fpCommon/base/Text.h"

namespace tessan::emu {
namespace {

constexpr uint64_t kComputedByPrinter = 0xFFFFFFFFFFull;  // a money field of all ones
constexpr uint64_t kMillion = 1000000;
constexpr size_t kMaxNameBytes = 128;
constexpr size_t kMaxTlvBytes = 1024;
constexpr uint8_t kMaxDepartment = 16;
constexpr uint8_t kMaxPaymentMethod = 7;

// Fiscal data tags of the receipt document.
constexpr uint16_t kTagShift = 1038;
constexpr uint16_t kTagReceiptNumber = 1042;
constexpr uint16_t kTagSign = 1054;
constexpr uint16_t kTagTaxation = 1055;
constexpr uint16_t kTagItem = 1059;
constexpr uint16_t kTagTotal = 1020;
constexpr uint16_t kTagCash = 1031;
constexpr uint16_t kTagElectronic = 1081;
constexpr uint16_t kTagPrepaid = 1215;
constexpr uint16_t kTagCredit = 1216;
constexpr uint16_t kTagCounter = 1217;
constexpr uint16_t kTagCorrectionType = 1173;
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

// The one TLV structure of FF0C and FF4D, checked.
uint8_t ReadOneTlv(CommandCall& c, uint16_t& tag, Bytes& tlv) {
  tlv = c.params.Rest();
  if (tlv.size() > kMaxTlvBytes) return errors::kTlvTooLong;
  const auto parts = SplitTlvs(tlv);
  if (!parts || parts->size() != 1) return errors::kBadParameters;
  tag = parts->front().first;
  return errors::kOk;
}

Bytes ItemTlv(const Position& p, const SettingsTables& tables) {
  Bytes item;
  PutTlv(item, 1030, TlvText(p.name));
  PutTlv(item, 1079, TlvVln(p.price));
  // Quantity as a number with its decimal places: millionths, or whole
  // thousandths when that is exact.
  Bytes quantity;
  if (p.quantity % 1000 == 0) {
    quantity.push_back(3);
    const Bytes v = TlvVln(p.quantity / 1000);
    quantity.insert(quantity.end(), v.begin(), v.end());
  } else {
    quantity.push_back(6);
    const Bytes v = TlvVln(p.quantity);
    quantity.insert(quantity.end(), v.begin(), v.end());
  }
  PutTlv(item, 1023, quantity);
  if (const auto rate = TaxRateOf(tables, p.taxByte)) {
    // The rate kept as the printer's tax byte; the driver only passes the
    // archive's data on.
    PutTlv(item, 1199, TlvNumber(p.taxByte, 1));
    if (rate->taxed) PutTlv(item, 1200, TlvVln(VatOf(p.sum, rate->hundredths)));
  }
  PutTlv(item, 1212, TlvNumber(p.kind, 1));
  PutTlv(item, 1214, TlvNumber(p.method, 1));
  PutTlv(item, 1043, TlvVln(p.sum));
  if (!p.markingCode.empty()) PutTlv(item, 2000, ToBytes(p.markingCode));
  item.insert(item.end(), p.attributes.begin(), p.attributes.end());
  return item;
}

}  // namespace

// 8D: receipt type (byte: 0 sale, 1 purchase, 2 sale return, 3 purchase
// return; with bit 7 a correction receipt) -> operator.
void OpenReceipt(CommandCall& c) {
  const uint8_t type = c.params.U8();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if ((type & ~(receiptTypes::kCorrectionBit | 0x03)) != 0) return c.Fail(errors::kBadParameters);
  if (const uint8_t err = s.ShiftRefusal()) return c.Fail(err);
  if (s.fn.openDocument != fnDocuments::kNone) return c.Fail(errors::kFnState);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  Receipt receipt;
  receipt.type = type & 0x03;
  receipt.correction = (type & receiptTypes::kCorrectionBit) != 0;
  s.receipt = std::move(receipt);
  s.mode = static_cast<uint8_t>(modes::kDocumentOpen | ((type & 0x03) << 4));
  s.document.operations = 0;
  ++s.document.number;
  s.fn.openDocument = s.receipt->correction ? fnDocuments::kCorrection : fnDocuments::kReceipt;
  s.fn.documentData = 0;
  Printout out(s);
  out.Centre(s.receipt->correction ? "КАССОВЫЙ ЧЕК КОРРЕКЦИИ" : "КАССОВЫЙ ЧЕК");
  out.Centre(kReceiptTitles[type & 0x03]);
  c.AnswerOperator();
}

// FF46: operation type, quantity (6, millionths), price (5), sum (5, or
// all ones: the printer computes it), tax amount (5, ignored: the printer
// computes it), tax byte, department, payment method, item kind, name.
void RegisterOperation(CommandCall& c) {
  Position p;
  p.operation = c.params.U8();
  p.quantity = c.params.Le(6);
  p.price = c.params.Le(5);
  p.sum = c.params.Le(5);
  c.params.Le(5);
  p.taxByte = c.params.U8();
  p.department = c.params.U8();
  p.method = c.params.U8();
  p.kind = c.params.U8();
  const Bytes name = c.params.Rest();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (!s.receipt) return c.Fail(errors::kReceiptClosed);
  if (p.operation != s.receipt->Sign()) return c.Fail(errors::kWrongReceiptType);
  if (p.department > kMaxDepartment) return c.Fail(errors::kDepartmentRange);
  if (p.quantity == 0 || name.size() > kMaxNameBytes || p.method == 0 ||
      p.method > kMaxPaymentMethod || !KindAllowed(p.kind, s.FfdVersion()) ||
      !TaxRateOf(s.tables, p.taxByte)) {
    return c.Fail(errors::kBadParameters);
  }
  if (p.sum == kComputedByPrinter) {
    p.sum = PricedSum(p.price, p.quantity);
  } else if (!SumMatches(p.price, p.quantity, p.sum)) {
    // The storage takes a position only when its sum is price times
    // quantity to the kopeck.
    return c.Fail(errors::kBadParameters);
  }
  p.name = Cp1251Name(name);
  Printout out(s);
  out.Line(p.name);
  out.Pair(QuantityText(p.quantity) + " x " + MoneyText(p.price), "=" + MoneyText(p.sum));
  s.receipt->positions.push_back(std::move(p));
  ++s.document.operations;
}

// FF4D: one TLV structure bound to the position registered last.
void SetOperationTlv(CommandCall& c) {
  uint16_t tag = 0;
  Bytes tlv;
  const uint8_t err = ReadOneTlv(c, tag, tlv);
  PrinterState& s = c.state;
  if (!s.receipt) return c.Fail(errors::kReceiptClosed);
  if (s.receipt->positions.empty()) return c.Fail(errors::kMarkingSequence);
  if (err != errors::kOk) return c.Fail(err);
  Position& p = s.receipt->positions.back();
  p.attributes.insert(p.attributes.end(), tlv.begin(), tlv.end());
  p.attributeTags.push_back(tag);
}

// FF0C: one TLV structure of the storage's open document.
void SetDocumentTlv(CommandCall& c) {
  uint16_t tag = 0;
  Bytes tlv;
  const uint8_t err = ReadOneTlv(c, tag, tlv);
  FiscalStorage& fn = c.state.fn;
  if (fn.openDocument == fnDocuments::kNone) return c.Fail(errors::kFnState);
  if (err != errors::kOk) return c.Fail(err);
  if (tag == kTagBuyerContact && !PlausibleContact(Bytes(tlv.begin() + 4, tlv.end()))) {
    return c.Fail(errors::kBadParameters);
  }
  fn.AddAttribute(tag, tlv);
}

// 89: the subtotal -> operator, subtotal (5).
void Subtotal(CommandCall& c) {
  const PrinterState& s = c.state;
  if (!s.receipt) return c.Fail(errors::kReceiptClosed);
  c.AnswerOperator();
  PutLE(c.data, s.receipt->PositionsTotal(), 5);
}

// FF45: 16 payment sums (5 each), rounding in kopecks (byte), 6 tax sums
// (5 each, ignored: the printer computes the taxes), taxation system (byte),
// text. Answer: change (5), fiscal document number (4), fiscal sign (4),
// date-time (5: year - 2000, month, day, hours, minutes).
void CloseReceipt(CommandCall& c) {
  PaymentSums payments{};
  for (uint64_t& p : payments)
    p = c.params.Le(5);
  const uint8_t rounding = c.params.U8();
  for (int i = 0; i < 6; ++i)
    c.params.Le(5);
  const uint8_t taxation = c.params.U8();
  c.params.Rest();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (!s.receipt) return c.Fail(errors::kReceiptClosed);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  const Receipt& receipt = *s.receipt;
  ClosedFigures figures;
  if (const uint8_t err = receipt.Close(s.tables, payments, rounding, taxation,
                                        s.fn.registeredTaxSystems, figures)) {
    return c.Fail(err);
  }
  const int64_t cash = CashMovement(receipt.type, figures);
  if (!DrawerCovers(s.shift, cash)) return c.Fail(errors::kNotEnoughCash);

  ++s.shift.receiptNumber;
  Bytes body;
  PutTlv(body, kTagShift, TlvNumber(s.shift.number, 4));
  PutTlv(body, kTagReceiptNumber, TlvNumber(s.shift.receiptNumber, 4));
  PutTlv(body, kTagSign, TlvNumber(receipt.Sign(), 1));
  PutTlv(body, kTagTaxation, TlvNumber(taxation, 1));
  std::map<uint8_t, int> vatGroups;
  for (const Position& p : receipt.positions) {
    PutTlv(body, kTagItem, ItemTlv(p, s.tables));
    const auto rate = TaxRateOf(s.tables, p.taxByte);
    vatGroups[p.taxByte] = rate ? rate->group : -1;
  }
  PutTlv(body, kTagTotal, TlvVln(figures.total));
  PutTlv(body, kTagCash, TlvVln(figures.payments[0] - figures.change));
  uint64_t electronic = 0;
  for (size_t i = 1; i < 13; ++i)
    electronic += figures.payments[i];
  PutTlv(body, kTagElectronic, TlvVln(electronic));
  const std::pair<uint16_t, size_t> others[] = {
      {kTagPrepaid, 13}, {kTagCredit, 14}, {kTagCounter, 15}};
  for (const auto& [tag, index] : others) {
    if (figures.payments[index] > 0) PutTlv(body, tag, TlvVln(figures.payments[index]));
  }
  // VAT sums by the tags of the rates that have one.
  const std::pair<uint8_t, uint16_t> vatTags[] = {{0x01, 1102}, {0x02, 1103}, {0x04, 1104},
                                                  {0x08, 1105}, {0x10, 1106}, {0x20, 1107}};
  for (const auto& [taxByte, tag] : vatTags) {
    auto it = figures.vatByTaxByte.find(taxByte);
    if (it == figures.vatByTaxByte.end()) continue;
    uint64_t base = 0;
    for (const Position& p : receipt.positions)
      base += p.taxByte == taxByte ? p.sum : 0;
    PutTlv(body, tag, TlvVln(taxByte == 0x04 || taxByte == 0x08 ? base : it->second));
  }

  JournalEntry entry;
  entry.shift = s.shift.number;
  entry.receiptNumber = s.shift.receiptNumber;
  entry.operation = receipt.Sign();
  if (receipt.correction) {
    if (const auto type = FindTlv(s.fn.attributes, kTagCorrectionType); type && !type->empty()) {
      entry.correctionType = (*type)[0];
    }
  }
  entry.positions = receipt.positions;
  entry.figures = figures;
  const JournalEntry& made =
      s.fn.Issue(receipt.correction ? fdTypes::kCorrection : fdTypes::kReceipt, c.now,
                 std::move(body), std::move(entry));

  RecordReceipt(s.shift, receipt.type, receipt.correction, figures, vatGroups);
  for (const Position& p : receipt.positions) {
    if (receipt.type != receiptTypes::kSale && receipt.type != receiptTypes::kSaleReturn) break;
    GoodsLine& line = s.shift.goods[p.name];
    if (receipt.type == receiptTypes::kSale) {
      line.quantity += p.quantity;
      line.sum += p.sum;
    } else {
      line.quantity -= std::min(line.quantity, p.quantity);
      line.sum -= std::min(line.sum, p.sum);
    }
  }

  Printout out(s);
  out.Pair("ИТОГ", "=" + MoneyText(figures.total));
  if (figures.rounding > 0) out.Pair("ОКРУГЛЕНИЕ", "=" + MoneyText(figures.rounding));
  if (figures.payments[0] > 0) out.Pair("НАЛИЧНЫМИ", "=" + MoneyText(figures.payments[0]));
  if (electronic > 0) out.Pair("БЕЗНАЛИЧНЫМИ", "=" + MoneyText(electronic));
  for (const auto& [tag, index] : others) {
    if (figures.payments[index] > 0) {
      out.Pair(Format("ОПЛАТА %u", tag), "=" + MoneyText(figures.payments[index]));
    }
  }
  if (figures.change > 0) out.Pair("СДАЧА", "=" + MoneyText(figures.change));
  for (const auto& [taxByte, vat] : figures.vatByTaxByte) {
    if (vat > 0) out.Pair("НДС " + HexU(taxByte, 2), "=" + MoneyText(vat));
  }
  out.FiscalFooter(made);
  out.Cut();

  const uint32_t number = made.number;
  const uint32_t sign = made.sign;
  s.receipt.reset();
  s.mode = s.IdleMode();
  s.document.operations = 0;
  s.fn.openDocument = fnDocuments::kNone;
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);

  PutLE(c.data, figures.change, 5);
  PutLE(c.data, number, 4);
  PutLE(c.data, sign, 4);
  PutFnDateTime(c.data, c.now);
}

// 88: voids the open receipt, together with its fiscal-storage part, and
// prints the voided receipt's end.
void VoidReceipt(CommandCall& c) {
  PrinterState& s = c.state;
  if (s.ModeNumber() != modes::kDocumentOpen) return c.Fail(errors::kReceiptClosed);
  if (const uint8_t err = s.PrintRefusal()) return c.Fail(err);
  if (s.receipt) RecordVoid(s.shift, s.receipt->type);
  s.receipt.reset();
  s.mode = s.IdleMode();
  s.document.operations = 0;
  s.fn.CancelDocument();
  Printout out(s);
  out.Centre("ЧЕК АННУЛИРОВАН");
  out.Cut();
  s.Print(PrintKind::kOperation, AfterPrint::kNothing, c.nowMs, c.now);
  c.AnswerOperator();
}

}  // namespace tessan::emu
