/*
 * Records printed text (converted from code page 1251 to UTF-8) and cuts as tape items in order,
 * and rebuilds the receipt tape's text since the last cut by replaying them.
 */
#include "core/state/Tape.h"

#include "fpCommon/base/Encoding.h"

namespace tessan::emu {

void Tape::Text(uint8_t tapeFlags, int font, const std::string& cp1251) {
  items_.push_back({TapeItem::Kind::kText, tapeFlags, font, Cp1251ToUtf8(cp1251)});
}

void Tape::Cut() {
  items_.push_back({TapeItem::Kind::kCut, tapes::kReceipt, 0, {}});
}

std::vector<std::string> Tape::CurrentReceiptText() const {
  std::vector<std::string> lines;
  for (const TapeItem& item : items_) {
    if (item.kind == TapeItem::Kind::kCut) {
      // Each cut starts the receipt over, so only lines after the last cut remain.
      lines.clear();
    } else if (item.kind == TapeItem::Kind::kText && (item.tapes & tapes::kReceipt) != 0) {
      lines.push_back(item.text);
    }
  }
  return lines;
}

}  // namespace tessan::emu
