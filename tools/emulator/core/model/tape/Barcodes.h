// The barcodes the printer draws itself (C2, CB, DE), drawn with libzint
// at the printer's dot size. Each returns nothing when the value cannot be
// drawn in that symbology, or not within the width given; the command then
// fails.
#pragma once

#include <optional>
#include <string>

#include "core/model/state/Bitmap.h"

namespace tessan::emu {

enum class Symbology { kEan13, kCode128, kCode39 };
const char* SymbologyName(Symbology symbology);  // "EAN-13", "Code-128", "Code-39"

// Where a linear barcode's text goes (the text position of CB).
enum class TextPosition { kNone, kAbove, kBelow, kAboveAndBelow };

// A linear barcode `moduleDots` dots per narrowest bar, its bars
// `barDots` high, with the value in libzint's own lettering at the text
// position, no wider than `maxWidthDots`. EAN-13 takes 12 digits (the
// check digit is added) or 13 with a correct check digit.
std::optional<Bitmap> DrawLinear(Symbology symbology, const std::string& value, int moduleDots,
                                 int barDots, TextPosition text, int maxWidthDots);

// The EAN-13 of C2 as the printer prints it: 12 digits and the check digit,
// modules of 2 dots, the digits under the bars and the guard bars longer.
std::optional<Bitmap> DrawEan13(const std::string& twelveDigits);

struct QrCode {
  Bitmap picture;
  int version = 0;  // the one used: as asked, or the smallest that holds the data
};
// A QR code of the data bytes with cells `cellDots` dots square, at
// correction level 0..3 (7, 15, 25, 30 %), of `version` 1..40 or (0) the
// smallest that holds the data, no wider than `maxWidthDots`.
std::optional<QrCode> DrawQr(const std::string& data, int version, int cellDots, int level,
                             int maxWidthDots);

}  // namespace tessan::emu
