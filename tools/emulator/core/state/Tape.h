// What the printer put on paper, in order: text lines with their font,
// pictures, barcodes and cuts, on the receipt tape and the control tape.
// Tests and the control channel read it to see what was printed; the
// printing commands and the fiscal documents write to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan::emu {

// Which tapes a line goes to (the flags byte of the text commands).
namespace tapes {
inline constexpr uint8_t kControl = 0x01;
inline constexpr uint8_t kReceipt = 0x02;
inline constexpr uint8_t kSheet = 0x04;
}  // namespace tapes

struct TapeItem {
  enum class Kind : uint8_t { kText, kPicture, kBarcode, kCut };
  Kind kind = Kind::kText;
  uint8_t tapes = tapes::kReceipt;
  int font = 1;      // text: the font it was printed in
  std::string text;  // text: UTF-8; barcode: its value; picture: a short description
};

class Tape {
 public:
  // A line of printed text in code page 1251.
  void Text(uint8_t tapeFlags, int font, const std::string& cp1251);
  void Cut();

  const std::vector<TapeItem>& Items() const { return items_; }
  // The text lines of the receipt tape since the last cut, UTF-8.
  std::vector<std::string> CurrentReceiptText() const;
  void Clear() { items_.clear(); }

 private:
  std::vector<TapeItem> items_;
};

}  // namespace tessan::emu
