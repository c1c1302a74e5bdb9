/*
 * Turns tape items into single text lines. A text item is its own text, and a picture or barcode
 * becomes a bracketed placeholder with its size in dots and the paper columns its ink covers.
 * ItemLine puts the tape letters and the kind in front of that, and DocumentText joins a
 * document's lines with line feeds.
 */
#include "core/model/tape/TapeText.h"

#include "base/Text.h"

namespace tessan::emu {
namespace {

// A barcode's value inside its placeholder: one line, quotes escaped.
std::string Quoted(const std::string& value) {
  std::string out = "\"";
  for (char ch : value) {
    // Control bytes become spaces, and quotes and backslashes get a backslash, so a"b becomes
    // "a\"b".
    if (static_cast<unsigned char>(ch) < 0x20) {
      out += ' ';
    } else {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

std::string Placeholder(const TapeItem& item) {
  std::string what =
      item.kind == TapeItem::Kind::kBarcode ? item.symbology + " " + Quoted(item.text) : item.text;
  what += Format(" %dx%d", item.picture.Width(), item.picture.Height());
  if (const auto ink = item.picture.InkColumns()) {
    // Ink columns are offset by the item's x to give paper columns: at x 32, ink 0-149 becomes
    // 32-181.
    what += Format(", ink %d-%d", item.x + ink->first, item.x + ink->second);
  } else {
    // A picture with no black dot at all.
    what += ", blank";
  }
  return "[" + what + "]";
}

std::string TapeLine(const TapeItem& item) {
  switch (item.kind) {
    case TapeItem::Kind::kText:
      return item.text;
    case TapeItem::Kind::kPicture:
    case TapeItem::Kind::kBarcode:
      return Placeholder(item);
    case TapeItem::Kind::kCut:
      break;
  }
  // A cut has no line of its own.
  return "";
}

std::string TapeLetters(uint8_t tapeFlags) {
  std::string letters;
  // The letters always come in the order R, C, S, whatever the bit order.
  if ((tapeFlags & tapes::kReceipt) != 0) letters += 'R';
  if ((tapeFlags & tapes::kControl) != 0) letters += 'C';
  if ((tapeFlags & tapes::kSheet) != 0) letters += 'S';
  return letters.empty() ? "-" : letters;
}

std::string ItemLine(const TapeItem& item) {
  const std::string tapes = TapeLetters(item.tapes);
  switch (item.kind) {
    case TapeItem::Kind::kText:
      return Format("%s text %d ", tapes.c_str(), item.font) + item.text;
    case TapeItem::Kind::kPicture:
      return tapes + " picture " + Placeholder(item);
    case TapeItem::Kind::kBarcode:
      return tapes + " barcode " + Placeholder(item);
    case TapeItem::Kind::kCut:
      break;
  }
  return tapes + " cut";
}

std::string DocumentText(const std::vector<TapeItem>& document) {
  std::string text;
  for (const TapeItem& item : document) {
    // Cuts are skipped, but an empty text line still ends in a line feed.
    if (item.kind != TapeItem::Kind::kCut) text += TapeLine(item) + "\n";
  }
  return text;
}

}  // namespace tessan::emu
