// The tape as text: what the control channel's "tape" shows and what
// tessan-emu --tape writes into NNNN.txt. A text line is itself; a picture
// or barcode is one placeholder line in square brackets that says what it
// is, its size in dots and which columns of the paper hold its black dots:
//
//   [graphics 512x120, ink 32-181]
//   [logo 1-40 512x40, ink 40-300]
//   [EAN-13 "4601234567893" 190x103, ink 193-382]
//   [QR "https://example.org" 66x66, ink 255-320]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/state/Tape.h"

namespace tessan::emu {

// The placeholder of a picture or barcode, brackets included.
std::string Placeholder(const TapeItem& item);
// The line an item is on the paper: its text or its placeholder.
std::string TapeLine(const TapeItem& item);
// Which tapes, as letters: R receipt, C control, S sheet ("-" for none).
std::string TapeLetters(uint8_t tapeFlags);
// One item in detail for "tape items": tapes, kind, then the font and text
// of a text line or the placeholder of a picture or barcode.
//   R text 4 ABC    RC picture [graphics 512x120, ink 32-181]    R cut
std::string ItemLine(const TapeItem& item);

// The lines of a document, each ending in a line feed: the NNNN.txt file.
std::string DocumentText(const std::vector<TapeItem>& document);

}  // namespace tessan::emu
