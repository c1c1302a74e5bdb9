/*
 * Prints a dot picture as graphics lines. Each row becomes a line of kGraphicsLineBytes bytes,
 * shifted by the alignment's offset. Rows are loaded into the printer's graphics buffer in
 * batches, and each filled buffer is printed before the next part is loaded.
 */
#include "Tessan.drv/proto/Graphics.h"

#include <algorithm>

#include "Tessan.drv/command/PrintLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "fpCommon/document/DocumentTypes.h"

namespace tessan {
namespace {

using layout::LoadGraphicsRequest;
using layout::PrintGraphicsRequest;

constexpr int kLineDots = kGraphicsLineBytes * 8;
constexpr uint8_t kGraphics512Buffer = 1;

}  // namespace

// Left alignment starts at 0, right puts the picture flush with the line's end, and anything else
// centres it; a picture wider than the line starts at 0. Centring rounds width / 2 down, so a
// 101-dot picture starts at kLineDots / 2 − 50.
int PictureOffset(int width, int32_t align) {
  switch (align) {
    case kQRcodeLeft:
      return 0;
    case kQRcodeRight:
      return std::max(0, kLineDots - width);
    default:
      return std::max(0, kLineDots / 2 - width / 2);
  }
}

Bytes GraphicsLine(const platform::DotPicture& picture, int row, int offset) {
  Bytes line(kGraphicsLineBytes, 0);
  for (int x = 0; x < picture.width; ++x) {
    const int dot = offset + x;
    if (dot < 0 || dot >= kLineDots) continue;
    if (picture.At(x, row) != 0) {
      // Dots are packed least significant bit first here: dot 9 sets bit 1 of byte 1. Dots the
      // offset pushes past either end of the line are dropped.
      line[static_cast<size_t>(dot / 8)] |= static_cast<uint8_t>(1u << (dot % 8));
    }
  }
  return line;
}

bool PrintPicture(TPrinter& printer, const platform::DotPicture& picture, int32_t align,
                  uint8_t flags, TUFRresult& result) {
  const int offset = PictureOffset(picture.width, align);
  for (int part = 0; part < picture.height; part += kGraphicsBufferLines) {
    const int lines = std::min(kGraphicsBufferLines, picture.height - part);
    for (int first = 0; first < lines; first += kGraphicsLinesPerLoad) {
      const int count = std::min(kGraphicsLinesPerLoad, lines - first);
      Bytes graphics;
      for (int i = 0; i < count; ++i) {
        const Bytes line = GraphicsLine(picture, part + first + i, offset);
        graphics.insert(graphics.end(), line.begin(), line.end());
      }
      if (!printer.Execute(Request<LoadGraphicsRequest>()
                               .Set<LoadGraphicsRequest::LineBytes>(kGraphicsLineBytes)
                               .Set<LoadGraphicsRequest::FirstLine>(first)
                               .Set<LoadGraphicsRequest::Lines>(count)
                               .Set<LoadGraphicsRequest::Buffer>(kGraphics512Buffer)
                               .Set<LoadGraphicsRequest::Graphics>(graphics),
                           result)) {
        return false;
      }
    }
    // The lines loaded, unscaled, from the buffer's first.
    if (!printer.Execute(Request<PrintGraphicsRequest>()
                             .Set<PrintGraphicsRequest::VerticalScale>(1)
                             .Set<PrintGraphicsRequest::HorizontalScale>(1)
                             .Set<PrintGraphicsRequest::FirstLine>(0)
                             .Set<PrintGraphicsRequest::Lines>(lines)
                             .Set<PrintGraphicsRequest::Flags>(flags),
                         result)) {
      return false;
    }
  }
  return true;
}

}  // namespace tessan
