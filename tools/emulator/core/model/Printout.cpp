#include "core/model/Printout.h"

#include "base/Encoding.h"
#include "base/Text.h"
#include "core/model/state/Registers.h"

namespace tessan::emu {
namespace {

constexpr size_t kMinWidth = 16;

// Characters, not bytes: the printed text is code page 1251.
size_t Length(std::string_view utf8) {
  return Utf8ToCp1251(utf8).size();
}

}  // namespace

Printout::Printout(PrinterState& state) : state_(state), onPaper_(state.PrintsOnPaper()) {
  const FontMetrics& font = state.mechanism.fonts[0];
  width_ = font.charWidthDots > 0 ? font.paperWidthDots / font.charWidthDots : 48;
  if (width_ < kMinWidth) width_ = kMinWidth;
}

void Printout::Line(std::string_view utf8) {
  if (!onPaper_) return;
  std::string text = Utf8ToCp1251(utf8);
  if (text.size() > width_) text.resize(width_);
  state_.tape.Text(tapes::kReceipt, 1, text);
}

void Printout::Centre(std::string_view utf8) {
  const size_t length = Length(utf8);
  Line(std::string(length < width_ ? (width_ - length) / 2 : 0, ' ') + std::string(utf8));
}

void Printout::Pair(std::string_view left, std::string_view right) {
  if (!onPaper_) return;
  std::string l = Utf8ToCp1251(left);
  std::string r = Utf8ToCp1251(right);
  if (r.size() >= width_) r.resize(width_ - 1);
  const size_t room = r.size() + 1 < width_ ? width_ - r.size() - 1 : 0;
  if (l.size() > room) l.resize(room);
  state_.tape.Text(tapes::kReceipt, 1, l + std::string(width_ - l.size() - r.size(), ' ') + r);
}

void Printout::FiscalFooter(const JournalEntry& entry) {
  Pair("ФН:", state_.fn.number);
  Pair("ФД:", std::to_string(entry.number));
  Pair("ФП:", std::to_string(entry.sign));
  Pair("СМЕНА:", std::to_string(entry.shift));
  Pair("", FormatDateTime("dd.mm.yy hh:nn", entry.time));
}

void Printout::ShiftTotals() {
  const Shift& shift = state_.shift;
  const char* const operations[] = {"ПРИХОД", "РАСХОД", "ВОЗВРАТ ПРИХОДА", "ВОЗВРАТ РАСХОДА"};
  for (int o = 0; o < 4; ++o) {
    uint64_t total = 0;
    for (int g = 0; g < 4; ++g)
      total += shift.cashRegisters[static_cast<size_t>(registers::kTakings + o + 4 * g)];
    Pair(Format("%s (%u)", operations[o],
                shift.operationRegisters[static_cast<size_t>(registers::kReceiptsClosed + o)]),
         "=" + MoneyText(total));
  }
  uint64_t vat = 0;
  for (int r = 0; r < 4; ++r)
    vat += shift.cashRegisters[static_cast<size_t>(registers::kVat + 4 * r)];
  Pair("НДС ПРИХОДА", "=" + MoneyText(vat));
  Pair("ВНЕСЕНИЙ", "=" + MoneyText(shift.cashRegisters[registers::kCashIn]));
  Pair("ВЫПЛАТ", "=" + MoneyText(shift.cashRegisters[registers::kCashOut]));
  Pair("НАЛИЧНЫХ В КАССЕ", "=" + MoneyText(shift.cashRegisters[registers::kCashInDrawer]));
  Pair("НЕОБНУЛЯЕМАЯ СУММА", "=" + MoneyText(shift.cashRegisters[registers::kGrandTotal]));
}

void Printout::Cut() {
  if (onPaper_) state_.tape.Cut();
}

}  // namespace tessan::emu
