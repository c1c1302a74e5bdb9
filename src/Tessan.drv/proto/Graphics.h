// Pictures printed as graphics lines of 512 dots: loaded into the printer's
// graphics buffer with 4E_LOAD_GRAPHICS_512 and printed from it with
// 4D_PRINT_GRAPHICS_512.
//
// Command layouts (after the password):
//   4E  line length in bytes (byte, 64), first line (word, from 0), line
//       count (word), buffer kind (byte, 1: the graphics-512 buffer), then
//       the lines, 64 bytes each
//   4D  vertical scale (byte, 1), horizontal scale (byte, 1), first line
//       (word), line count (word), print-line flags (byte)
// Each byte of a line holds 8 dots side by side, the least significant bit
// leftmost.
#pragma once

#include <cstdint>

#include "Tessan.drv/command/FrameBytes.h"
#include "platform/TextPicture.h"

namespace tessan {

class TPrinter;
class TUFRresult;

inline constexpr int kGraphicsLineBytes = 64;
// Lines one load command carries, keeping its frame within the link's limit.
inline constexpr int kGraphicsLinesPerLoad = 3;
// Lines the graphics buffer holds; a taller picture is printed in parts.
inline constexpr int kGraphicsBufferLines = 1200;

// Where a picture `width` dots wide starts on the line by alignment
// (TQRcodeAlign): left from 0, right flush with the end, centred otherwise.
int PictureOffset(int width, int32_t align);

// One graphics line: the picture's row placed `offset` dots from the left.
Bytes GraphicsLine(const platform::DotPicture& picture, int row, int offset);

// Loads and prints the picture; the first refusal fails it.
bool PrintPicture(TPrinter& printer, const platform::DotPicture& picture, int32_t align,
                  uint8_t flags, TUFRresult& result);

}  // namespace tessan
