/*
 * Turns a closed receipt into what the fiscal storage and the paper receive. RegistrationTags
 * gathers the registration attributes from table 18 and the operators' table. ReceiptDocument
 * wraps those bytes, together with the shift and receipt numbers, the items, the payments and the
 * VAT sums, into one TLV body, and ReceiptJournalEntry records the same receipt for the journal.
 * On the printing side, PrintPosition writes one position, PrintReceiptEnd writes the totals,
 * payments and tax lines, and PrintReceiptFooter writes the register, fiscal footer, operator and
 * QR code, then cuts. The FFD version from table 17 decides item units and some item sign names.
 */
#include "core/model/ReceiptClose.h"

#include "base/Text.h"
#include "core/model/Printout.h"
#include "core/model/SettingsTables.h"

namespace tessan::emu {
namespace {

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
// Read only from a correction receipt's document attributes.
constexpr uint16_t kTagCorrectionType = 1173;

// Payments that have a tag of their own beside cash and electronic ones:
// prepayment, credit and counter-provision, by their type index.
constexpr std::pair<uint16_t, size_t> kOtherPayments[] = {
    {kTagPrepaid, 13}, {kTagCredit, 14}, {kTagCounter, 15}};

// The forms of payment beside cash and electronic money, as printed.
constexpr const char* kOtherPaymentNames[] = {"ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)",
                                              "ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)", "ИНАЯ ФОРМА ОПЛАТЫ"};

// VAT sums by the tags of the rates that have one.
constexpr std::pair<uint8_t, uint16_t> kVatTags[] = {{0x01, 1102}, {0x02, 1103}, {0x04, 1104},
                                                     {0x08, 1105}, {0x10, 1106}, {0x20, 1107}};

// The registration's tags of a receipt.
constexpr uint16_t kTagUser = 1048;
constexpr uint16_t kTagUserInn = 1018;
constexpr uint16_t kTagRegistrationNumber = 1037;
constexpr uint16_t kTagAddress = 1009;
constexpr uint16_t kTagPlace = 1187;
constexpr uint16_t kTagSerialNumber = 1013;
constexpr uint16_t kTagFfdVersion = 1209;
constexpr uint16_t kTagOfdName = 1046;
constexpr uint16_t kTagOfdInn = 1017;
constexpr uint16_t kTagSenderEmail = 1117;
constexpr uint16_t kTagTaxServiceSite = 1060;
constexpr uint16_t kTagCashier = 1021;
constexpr uint16_t kTagUnit = 2108;

// What the receipt prints for the method of settlement (tag 1214, 1..7).
constexpr const char* kMethodNames[] = {
    "ПРЕДОПЛАТА 100%",           "ПРЕДОПЛАТА",        "АВАНС",         "ПОЛНЫЙ РАСЧЕТ",
    "ЧАСТИЧНЫЙ РАСЧЕТ И КРЕДИТ", "ПЕРЕДАЧА В КРЕДИТ", "ОПЛАТА КРЕДИТА"};

// What it prints for the item's sign (tag 1212), by format: the names that
// FFD 1.2 changed, then the common ones.
std::string ItemSignName(uint8_t kind, uint8_t ffd) {
  // Indexed by kind - 1: its 27 entries cover kinds 1..27.
  constexpr const char* kCommon[] = {"ТОВАР",
                                     "ПОДАКЦИЗНЫЙ ТОВАР",
                                     "РАБОТА",
                                     "УСЛУГА",
                                     "СТАВКА АЗАРТНОЙ ИГРЫ",
                                     "ВЫИГРЫШ АЗАРТНОЙ ИГРЫ",
                                     "СТАВКА ЛОТЕРЕИ",
                                     "ВЫИГРЫШ ЛОТЕРЕИ",
                                     "ПРЕДОСТАВЛЕНИЕ РИД",
                                     "ПЛАТЕЖ",
                                     "АГЕНТСКОЕ ВОЗНАГРАЖДЕНИЕ",
                                     "СОСТАВНОЙ ПРЕДМЕТ РАСЧЕТА",
                                     "ИНОЙ ПРЕДМЕТ РАСЧЕТА",
                                     "ИМУЩЕСТВЕННОЕ ПРАВО",
                                     "ВНЕРЕАЛИЗАЦИОННЫЙ ДОХОД",
                                     "СТРАХОВЫЕ ВЗНОСЫ",
                                     "ТОРГОВЫЙ СБОР",
                                     "КУРОРТНЫЙ СБОР",
                                     "ЗАЛОГ",
                                     "РАСХОД",
                                     "ВЗНОСЫ НА ОПС ИП",
                                     "ВЗНОСЫ НА ОПС",
                                     "ВЗНОСЫ НА ОМС ИП",
                                     "ВЗНОСЫ НА ОМС",
                                     "ВЗНОСЫ НА ОСС",
                                     "ПЛАТЕЖ КАЗИНО",
                                     "ВЫДАЧА ДС"};
  // Goods under marking, FFD 1.2: without and with a code, excise and not.
  constexpr const char* kMarked[] = {"АТНМ", "АТМ", "ТНМ", "ТМ"};
  // The FFD 1.2 names are checked first. Kind 12 under version 4 prints ВЫПЛАТА, while under
  // version 2 it prints the common list's СОСТАВНОЙ ПРЕДМЕТ РАСЧЕТА.
  if (ffd >= 4 && kind == 12) return "ВЫПЛАТА";
  if (ffd >= 4 && kind == 16) return "ИНЫЕ ПЛАТЕЖИ И ВЗНОСЫ";
  if (kind >= 1 && kind <= std::size(kCommon)) return kCommon[kind - 1];
  if (kind >= 30 && kind <= 33) return kMarked[kind - 30];
  // Kinds outside both lists, such as 28, print with their number.
  return Format("ПРИЗНАК %u", kind);
}

// The unit of measure (tag 2108) as the receipt prints it.
std::string UnitName(uint8_t unit) {
  constexpr std::pair<uint8_t, const char*> kUnits[] = {
      {0, "шт."},    {10, "г"},     {11, "кг"},    {12, "т"},     {20, "см"},   {21, "дм"},
      {22, "м"},     {30, "кв.см"}, {31, "кв.дм"}, {32, "кв.м"},  {40, "мл"},   {41, "л"},
      {42, "куб.м"}, {50, "кВт·ч"}, {51, "Гкал"},  {70, "сутки"}, {71, "час"},  {72, "мин"},
      {73, "с"},     {80, "Кбайт"}, {81, "Мбайт"}, {82, "Гбайт"}, {83, "Тбайт"}};
  for (const auto& [code, name] : kUnits) {
    if (code == unit) return name;
  }
  // Any code missing from the list, such as 60, prints as this generic unit.
  return "ед.";
}

// The unit of a position: its tag 2108, else pieces.
uint8_t UnitOf(const Position& p) {
  const auto unit = FindTlv(p.attributes, kTagUnit);
  // A missing or empty tag 2108 counts as 0, which UnitName prints as pieces.
  return unit && !unit->empty() ? (*unit)[0] : 0;
}

// A text tag cut or padded with blanks to a fixed width, as the storage
// keeps taxpayer and registration numbers.
Bytes FixedText(const std::string& utf8, size_t width) {
  // substr counts bytes. A 10-character number at width 12 gets two trailing blanks, and a longer
  // text is cut to 12.
  std::string text = utf8.substr(0, width);
  text.resize(width, ' ');
  return TlvText(text);
}

// Payment types 2..13 together.
uint64_t Electronic(const ClosedFigures& figures) {
  uint64_t electronic = 0;
  // Indices 1..12 of the payments array: index 0 is cash, and 13..15 have tags of their own in
  // kOtherPayments.
  for (size_t i = 1; i < 13; ++i)
    electronic += figures.payments[i];
  return electronic;
}

Bytes ItemTlv(const Position& p, const SettingsTables& tables, uint8_t ffd) {
  Bytes item;
  // The item's tags are written in this order: name, price, quantity, tax, sign, method, sum,
  // marking code, then the position's own attributes.
  PutTlv(item, 1030, TlvText(p.name));
  PutTlv(item, 1079, TlvVln(p.price));
  // Quantity as a number with its decimal places: millionths, or whole
  // thousandths when that is exact.
  Bytes quantity;
  // The first byte gives the number of decimal places. 1500000 is exact in thousandths and goes as
  // 3 and 1500, while 1234567 goes as 6 and 1234567.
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
  // Tags 1199 and 1200 are written only for a tax byte that TaxRateOf knows. The VAT sum is added
  // only for a taxed rate and is worked out from the position's sum.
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
  // From FFD 1.2 on every item has its unit; pieces unless the host said.
  if (ffd >= 4 && !FindTlv(p.attributes, kTagUnit)) PutTlv(item, kTagUnit, TlvNumber(0, 1));
  return item;
}

}  // namespace

Bytes RegistrationTags(const SettingsTables& tables, uint8_t operatorNumber,
                       const Bytes& documentAttributes) {
  // Every text comes from row 1 of the storage's table; the numbers kept at a fixed width go
  // through FixedText.
  const auto text = [&](uint8_t field) { return tables.Text(tables::kFiscalStorage, 1, field); };
  Bytes tags;
  PutTlv(tags, kTagUser, TlvText(text(tables::kUserField)));
  PutTlv(tags, kTagUserInn, FixedText(text(tables::kTaxpayerNumberField), 12));
  PutTlv(tags, kTagRegistrationNumber, FixedText(text(tables::kRegistrationNumberField), 20));
  PutTlv(tags, kTagAddress, TlvText(text(tables::kAddressField)));
  PutTlv(tags, kTagPlace, TlvText(text(tables::kPlaceField)));
  PutTlv(tags, kTagSerialNumber, FixedText(text(1), 20));
  PutTlv(tags, kTagFfdVersion,
         TlvNumber(tables.Number(tables::kRegional, 1, tables::kFfdVersionField), 1));
  PutTlv(tags, kTagOfdName, TlvText(text(tables::kOfdNameField)));
  PutTlv(tags, kTagOfdInn, FixedText(text(tables::kOfdInnField), 12));
  PutTlv(tags, kTagSenderEmail, TlvText(text(tables::kSenderEmailField)));
  PutTlv(tags, kTagTaxServiceSite, TlvText(kTaxServiceSite));
  // The operator's name is added only when the document's own attributes lack tag 1021, so the
  // receipt never gets a second cashier from here.
  if (!FindTlv(documentAttributes, kTagCashier)) {
    PutTlv(tags, kTagCashier,
           TlvText(tables.Text(tables::kOperators, operatorNumber, tables::kOperatorName)));
  }
  return tags;
}

Bytes ReceiptDocument(const Receipt& receipt, const ClosedFigures& figures, const Shift& shift,
                      const SettingsTables& tables, const Bytes& registration) {
  const auto ffd =
      static_cast<uint8_t>(tables.Number(tables::kRegional, 1, tables::kFfdVersionField));
  Bytes body;
  // Header tags come first, then the registration bytes as given, the items in registration order,
  // the total and payments, and the VAT sums last.
  PutTlv(body, kTagShift, TlvNumber(shift.number, 4));
  PutTlv(body, kTagReceiptNumber, TlvNumber(shift.receiptNumber, 4));
  PutTlv(body, kTagSign, TlvNumber(receipt.Sign(), 1));
  PutTlv(body, kTagTaxation, TlvNumber(figures.taxation, 1));
  body.insert(body.end(), registration.begin(), registration.end());
  for (const Position& p : receipt.positions)
    PutTlv(body, kTagItem, ItemTlv(p, tables, ffd));
  PutTlv(body, kTagTotal, TlvVln(figures.total));
  // Cash counts only what stays in the drawer: 100000 paid in cash on a total of 75000 gives
  // change 25000, so tag 1031 carries 75000.
  PutTlv(body, kTagCash, TlvVln(figures.payments[0] - figures.change));
  PutTlv(body, kTagElectronic, TlvVln(Electronic(figures)));
  for (const auto& [tag, index] : kOtherPayments) {
    // The other forms of payment appear only when used, while the cash and electronic tags are
    // always written, even when zero.
    if (figures.payments[index] > 0) PutTlv(body, tag, TlvVln(figures.payments[index]));
  }
  // Only rates present in vatByTaxByte are written, and they follow this table's order.
  for (const auto& [taxByte, tag] : kVatTags) {
    auto it = figures.vatByTaxByte.find(taxByte);
    if (it == figures.vatByTaxByte.end()) continue;
    // 0 % and "without VAT" carry the sum they apply to instead.
    uint64_t base = 0;
    for (const Position& p : receipt.positions)
      base += p.taxByte == taxByte ? p.sum : 0;
    // Example: two positions at tax byte 0x08 with sums 10000 and 5000 give tag 1105 the value
    // 15000.
    PutTlv(body, tag, TlvVln(taxByte == 0x04 || taxByte == 0x08 ? base : it->second));
  }
  return body;
}

JournalEntry ReceiptJournalEntry(const Receipt& receipt, const ClosedFigures& figures,
                                 const Shift& shift, const Bytes& documentAttributes) {
  JournalEntry entry;
  entry.shift = shift.number;
  entry.receiptNumber = shift.receiptNumber;
  entry.operation = receipt.Sign();
  // Only a correction receipt looks at tag 1173. Its first byte becomes correctionType, and an
  // empty value leaves the default.
  if (receipt.correction) {
    if (const auto type = FindTlv(documentAttributes, kTagCorrectionType); type && !type->empty()) {
      entry.correctionType = (*type)[0];
    }
  }
  entry.positions = receipt.positions;
  entry.figures = figures;
  return entry;
}

std::string TaxationName(uint8_t taxation) {
  const char* const names[] = {"ОСН", "УСН доход", "УСН доход - расход", "ЕНВД", "ЕСХН", "ПСН"};
  for (int bit = 0; bit < 6; ++bit) {
    // Only a single set bit has a name: 4 (bit 2) gives the third name, while 3, with two bits
    // set, prints as "3".
    if (taxation == (1u << bit)) return names[bit];
  }
  return Format("%u", taxation);
}

void PrintReceiptEnd(Printout& out, const ClosedFigures& figures, const JournalEntry& made,
                     const SettingsTables& tables) {
  const uint64_t electronic = Electronic(figures);
  out.Pair("ИТОГ", "=" + MoneyText(figures.total));
  // Each payment line appears only when it is non-zero, whereas ИТОГ is always printed.
  if (figures.rounding > 0) out.Pair("ОКРУГЛЕНИЕ", "=" + MoneyText(figures.rounding));
  if (figures.payments[0] > 0) out.Pair("НАЛИЧНЫМИ", "=" + MoneyText(figures.payments[0]));
  if (electronic > 0) out.Pair("БЕЗНАЛИЧНЫМИ", "=" + MoneyText(electronic));
  for (size_t i = 0; i < std::size(kOtherPayments); ++i) {
    const size_t index = kOtherPayments[i].second;
    if (figures.payments[index] > 0) {
      out.Pair(kOtherPaymentNames[i], "=" + MoneyText(figures.payments[index]));
    }
  }
  if (figures.change > 0) out.Pair("СДАЧА", "=" + MoneyText(figures.change));
  // Each rate once: taxed rates with their VAT, untaxed ones with the sum
  // they apply to.
  for (const auto& [taxByte, vat] : figures.vatByTaxByte) {
    const std::string name = TaxRateName(tables, taxByte);
    // A rate that TaxRateOf does not know counts as untaxed and prints its positions' sum.
    const auto rate = TaxRateOf(tables, taxByte);
    if (rate && rate->taxed) {
      out.Pair("СУММА " + name, "=" + MoneyText(vat));
    } else {
      uint64_t base = 0;
      for (const Position& p : made.positions)
        base += p.taxByte == taxByte ? p.sum : 0;
      // The rate named БЕЗ НДС prints СУММА БЕЗ НДС; any other untaxed rate prints СУММА С
      // followed by its name.
      out.Pair(name == "БЕЗ НДС" ? "СУММА БЕЗ НДС" : "СУММА С " + name, "=" + MoneyText(base));
    }
  }
  out.Pair("СНО:", TaxationName(figures.taxation));
  PrintReceiptFooter(out, made);
}

void PrintReceiptFooter(Printout& out, const JournalEntry& made) {
  // Register gets the entry, so the cashier printed is the one the archived document names. The
  // order of calls here is the order on paper, ending with the QR code and the cut.
  out.Register(&made);
  out.Pair("ЧЕК:", std::to_string(made.receiptNumber));
  out.FfdVersion();
  out.FiscalFooter(made);
  out.ReceiptOperator();
  out.FiscalQr(made);
  out.Cut();
}

void PrintPosition(Printout& out, const Position& p, const SettingsTables& tables, uint8_t ffd) {
  std::string quantity = QuantityText(p.quantity);
  // Units appear only from FFD 1.2 on, matching ItemTlv, which adds tag 2108 only then.
  if (ffd >= 4) quantity += " " + UnitName(UnitOf(p));
  out.Line(p.name);
  out.Pair(quantity + " x " + MoneyText(p.price), "=" + MoneyText(p.sum));
  out.Pair(ItemSignName(p.kind, ffd),
           p.method >= 1 && p.method <= std::size(kMethodNames) ? kMethodNames[p.method - 1] : "");
  out.Pair("", TaxRateName(tables, p.taxByte));
}

}  // namespace tessan::emu
