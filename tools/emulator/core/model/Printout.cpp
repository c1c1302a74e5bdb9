/*
 * Writes the documents the printer makes itself onto the receipt tape in font 1, with each line
 * fitted to the characters that font gets across the paper. Printout reads the state's settings
 * tables, the last operator, the storage's archive and the shift registers, and writes only to the
 * tape. Whether anything goes on paper is decided once, in the constructor. All text goes through
 * Line or Pair, while the QR code and the cut go to the tape directly.
 */
#include "core/model/Printout.h"

#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/state/Registers.h"
#include "core/model/tape/Barcodes.h"

namespace tessan::emu {
namespace {

constexpr size_t kMinWidth = 16;
constexpr uint16_t kCashierTag = 1021;
constexpr uint16_t kCashierInnTag = 1203;
// Blank lines of font 1 between the last printed line and the knife.
constexpr int kFeedBeforeCut = 3;
// The receipt's QR code: cells of 4 dots (half a millimetre) at correction
// level M, which a phone reads off paper.
constexpr int kQrCellDots = 4;
constexpr int kQrLevel = 1;

// Characters, not bytes: the printed text is code page 1251.
size_t Length(std::string_view utf8) {
  // Counts the converted bytes, the same measure Line and Pair cut by.
  return Utf8ToCp1251(utf8).size();
}

}  // namespace

std::string FfdVersionText(uint8_t code) {
  switch (code) {
    case 2:
      return "1.05";
    case 3:
      return "1.1";
    case 4:
      return "1.2";
    default:
      // Any other code prints as its bare number, so 5 prints "5".
      return Format("%u", code);
  }
}

Printout::Printout(PrinterState& state) : state_(state), onPaper_(state.PrintsOnPaper()) {
  const FontMetrics& font = state.mechanism.fonts[0];
  // Characters per line: 576 dots at 12 dots per character give 48. A zero character width falls
  // back to 48, and anything under 16 is raised to 16.
  width_ = font.charWidthDots > 0 ? font.paperWidthDots / font.charWidthDots : 48;
  if (width_ < kMinWidth) width_ = kMinWidth;
}

void Printout::Line(std::string_view utf8) {
  // Every writer checks onPaper_ first (Centre does so through Line), so a document built while
  // table 17 turns printing off leaves the tape unchanged.
  if (!onPaper_) return;
  std::string text = Utf8ToCp1251(utf8);
  // A line longer than the paper is cut, not wrapped.
  if (text.size() > width_) text.resize(width_);
  state_.tape.Text(tapes::kReceipt, 1, text);
}

void Printout::Centre(std::string_view utf8) {
  const size_t length = Length(utf8);
  // The padding is counted in 1251 characters, but the UTF-8 text is passed on because Line
  // converts it again; a 10-character title on 48 columns gets 19 spaces.
  Line(std::string(length < width_ ? (width_ - length) / 2 : 0, ' ') + std::string(utf8));
}

void Printout::Pair(std::string_view left, std::string_view right) {
  if (!onPaper_) return;
  std::string l = Utf8ToCp1251(left);
  std::string r = Utf8ToCp1251(right);
  // The value keeps at most width - 1 characters and the name is cut to what remains minus one, so
  // at least one blank separates them and the line is exactly width_ long. Example: at width 48,
  // "ИТОГ" and "=150.00" give 4 characters, 37 blanks and 7 characters.
  if (r.size() >= width_) r.resize(width_ - 1);
  const size_t room = r.size() + 1 < width_ ? width_ - r.size() - 1 : 0;
  if (l.size() > room) l.resize(room);
  state_.tape.Text(tapes::kReceipt, 1, l + std::string(width_ - l.size() - r.size(), ' ') + r);
}

void Printout::Registration() {
  const SettingsTables& t = state_.tables;
  Centre(t.Text(tables::kFiscalStorage, 1, tables::kUserField));
  Centre(t.Text(tables::kFiscalStorage, 1, tables::kAddressField));
  Pair("МЕСТО РАСЧЕТОВ:", t.Text(tables::kFiscalStorage, 1, tables::kPlaceField));
  Pair("ИНН:", t.Text(tables::kFiscalStorage, 1, tables::kTaxpayerNumberField));
}

void Printout::Register(const JournalEntry* made) {
  std::string cashier =
      state_.tables.Text(tables::kOperators, state_.operatorNumber, tables::kOperatorName);
  std::string cashierInn;
  if (made != nullptr) {
    const auto document = state_.fn.archive.documents.find(made->number);
    if (document != state_.fn.archive.documents.end()) {
      if (const auto named = FindTlv(document->second.tlv, kCashierTag)) {
        cashier = Cp866ToUtf8(ToString(*named));
      }
      if (const auto inn = FindTlv(document->second.tlv, kCashierInnTag)) {
        cashierInn = Cp866ToUtf8(ToString(*inn));
      }
    }
  }
  Pair("КАССИР:", cashier);
  // The cashier's taxpayer line appears only when the archived document had tag 1203.
  if (!cashierInn.empty()) Pair("ИНН КАССИРА:", cashierInn);
  Pair("РН ККТ:", state_.tables.Text(tables::kFiscalStorage, 1, tables::kRegistrationNumberField));
  Pair("ЗН ККТ:", Format("%016u", state_.identity.serialNumber));
}

void Printout::FiscalQr(const JournalEntry& entry) {
  if (!onPaper_) return;
  const FontMetrics& font = state_.mechanism.fonts[0];
  // A zero paper width falls back to 576 dots. When DrawQr gives nothing, the receipt goes out
  // without a code and without an error.
  const int paper = font.paperWidthDots > 0 ? font.paperWidthDots : 576;
  const std::string data = FiscalDataText(entry, state_.fn.number);
  std::optional<QrCode> qr = DrawQr(data, 0, kQrCellDots, kQrLevel, paper);
  if (!qr) return;
  // Centred on the paper: with 576 dots and a 200-dot picture, x is 188.
  const int x = (paper - qr->picture.Width()) / 2;
  state_.tape.Barcode(tapes::kReceipt, "QR", data, x, std::move(qr->picture));
}

void Printout::FiscalFooter(const JournalEntry& entry) {
  Pair("ФН:", state_.fn.number);
  Pair("ФД:", std::to_string(entry.number));
  Pair("ФП:", std::to_string(entry.sign));
  Pair("СМЕНА:", std::to_string(entry.shift));
  Pair("", FormatDateTime("dd.mm.yy hh:nn", entry.time));
}

void Printout::FfdVersion() {
  Pair("ФФД:", FfdVersionText(state_.FfdVersion()));
}

void Printout::ReceiptOperator() {
  const SettingsTables& t = state_.tables;
  Pair("ОФД:", t.Text(tables::kFiscalStorage, 1, tables::kOfdNameField));
  Pair("ИНН ОФД:", t.Text(tables::kFiscalStorage, 1, tables::kOfdInnField));
  Pair("САЙТ ОФД:", t.Text(tables::kFiscalStorage, 1, tables::kOfdSiteField));
  Pair("ЭЛ. АДР. ОТПРАВИТЕЛЯ:", t.Text(tables::kFiscalStorage, 1, tables::kSenderEmailField));
  Pair("САЙТ ФНС:", kTaxServiceSite);
}

void Printout::ShiftTotals() {
  const Shift& shift = state_.shift;
  const char* const operations[] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА"};
  const char* const operationsOf[] = {"ПРИХОДА", "РАСХОДА", "ВОЗВРАТА ПРИХОДА", "ВОЗВРАТА РАСХОДА"};
  for (size_t o = 0; o < 4; ++o) {
    // Each operation has four takings registers spaced four apart, which are summed for its line;
    // the count beside it is that operation's closed-receipt register.
    uint64_t total = 0;
    for (size_t g = 0; g < 4; ++g)
      total += shift.cashRegisters[registers::kTakings + o + 4 * g];
    Pair(Format("%s (%u)", operations[o], shift.operationRegisters[registers::kReceiptsClosed + o]),
         "=" + MoneyText(total));
  }
  for (size_t o = 0; o < 4; ++o) {
    // The VAT registers use the same layout: four per operation, spaced four apart, summed per
    // operation.
    uint64_t vat = 0;
    for (size_t r = 0; r < 4; ++r)
      vat += shift.cashRegisters[registers::kVat + o + 4 * r];
    Pair(std::string("НДС ") + operationsOf[o], "=" + MoneyText(vat));
  }
  Pair("ВНЕСЕНИЙ", "=" + MoneyText(shift.cashRegisters[registers::kCashIn]));
  Pair("ВЫПЛАТ", "=" + MoneyText(shift.cashRegisters[registers::kCashOut]));
  Pair("НАЛИЧНЫХ В КАССЕ", "=" + MoneyText(shift.cashRegisters[registers::kCashInDrawer]));
  Pair("НЕОБНУЛЯЕМАЯ СУММА", "=" + MoneyText(shift.cashRegisters[registers::kGrandTotal]));
}

void Printout::Cut() {
  if (!onPaper_) return;
  for (int i = 0; i < kFeedBeforeCut; ++i)
    state_.tape.Text(tapes::kReceipt, 1, "");
  state_.tape.Cut();
}

}  // namespace tessan::emu
