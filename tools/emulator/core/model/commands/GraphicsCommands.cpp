// Graphics: lines loaded into one of the printer's two graphics buffers
// (4E) and printed from them, the graphics-512 buffer by 4D and the picture
// buffer, where logos are kept, by C3. A line is 512 dots, eight side by
// side per byte with the least significant bit leftmost; on the 576-dot
// paper the lines are centred.
//
// 4E counts lines from 0 in both buffers, as does 4D; C3 names them from 1,
// so C3's line 1 is the line 4E loaded at 0.
#include <algorithm>

#include "base/Text.h"
#include "core/model/commands/Command.h"
#include "core/model/commands/PrintLines.h"

namespace tessan::emu {
namespace {

constexpr int kMaxHorizontalScale = 6;

// Lines first..first+count-1 of a buffer as a picture, each dot `hScale`
// dots wide and each line `vScale` lines high.
Bitmap BufferLines(const PrintMemory& memory, uint8_t buffer, int first, int count, int vScale,
                   int hScale) {
  const std::vector<uint8_t>& lines = memory.graphics[buffer];
  Bitmap picture(kGraphicsLineDots * hScale, count * vScale);
  for (int line = 0; line < count; ++line) {
    const uint8_t* bytes = lines.data() + static_cast<size_t>(first + line) * kGraphicsLineBytes;
    for (int dot = 0; dot < kGraphicsLineDots; ++dot) {
      if ((bytes[dot / 8] & (1u << (dot % 8))) == 0) continue;
      for (int y = 0; y < vScale; ++y) {
        for (int x = 0; x < hScale; ++x)
          picture.Set(dot * hScale + x, line * vScale + y);
      }
    }
  }
  return picture;
}

}  // namespace

// 4E: line length in bytes (1..64), first line (word, from 0), line count
// (word), buffer (0 pictures, 1 graphics-512), then the lines -> operator.
// Shorter lines are padded with white dots.
void LoadGraphics(CommandCall& c) {
  const uint8_t lineBytes = c.params.U8();
  const uint16_t first = c.params.U16();
  const uint16_t count = c.params.U16();
  const uint8_t buffer = c.params.U8();
  const Bytes data = c.params.Rest();
  if (c.BadFormat()) return;
  if (lineBytes < 1 || lineBytes > kGraphicsLineBytes || count < 1 ||
      first + count > kGraphicsLines || buffer > graphicsBuffers::kGraphics512 ||
      data.size() != static_cast<size_t>(lineBytes) * count) {
    return c.Fail(errors::kBadParameters);
  }
  std::vector<uint8_t>& lines = c.state.memory.graphics[buffer];
  for (int line = 0; line < count; ++line) {
    uint8_t* to = lines.data() + static_cast<size_t>(first + line) * kGraphicsLineBytes;
    std::fill(to, to + kGraphicsLineBytes, 0);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(line) * lineBytes, lineBytes, to);
  }
  c.AnswerOperator();
}

// 4D: vertical scale (byte, 1..255), horizontal scale (byte, 1..6), first
// line (word, from 0), line count (word), flags -> operator. Prints lines of
// the graphics-512 buffer.
void PrintGraphics(CommandCall& c) {
  const uint8_t vScale = c.params.U8();
  const uint8_t hScale = c.params.U8();
  const uint16_t first = c.params.U16();
  const uint16_t count = c.params.U16();
  const uint8_t flags = c.params.U8();
  if (c.BadFormat()) return;
  if (vScale < 1 || hScale < 1 || hScale > kMaxHorizontalScale || count < 1 ||
      first + count > kGraphicsLines) {
    return c.Fail(errors::kBadParameters);
  }
  PrinterState& s = c.state;
  if (const uint8_t err = StartLines(s)) return c.Fail(err);
  c.AnswerOperator();
  if (!s.PrintsOnPaper()) return;
  Bitmap picture =
      BufferLines(s.memory, graphicsBuffers::kGraphics512, first, count, vScale, hScale);
  const int x = CentredX(s, picture.Width());
  s.tape.Picture(flags, "graphics", x, std::move(picture));
}

// C3: first line (word), last line (word), both 1..1200, flags -> operator.
// Prints lines of the picture buffer: a logo.
void PrintPicture(CommandCall& c) {
  const uint16_t first = c.params.U16();
  const uint16_t last = c.params.U16();
  const uint8_t flags = c.params.U8();
  if (c.BadFormat()) return;
  if (first < 1 || first > last || last > kGraphicsLines) return c.Fail(errors::kBadParameters);
  PrinterState& s = c.state;
  if (const uint8_t err = StartLines(s)) return c.Fail(err);
  c.AnswerOperator();
  if (!s.PrintsOnPaper()) return;
  Bitmap picture =
      BufferLines(s.memory, graphicsBuffers::kPictures, first - 1, last - first + 1, 1, 1);
  const int x = CentredX(s, picture.Width());
  s.tape.Picture(flags, Format("logo %u-%u", first, last), x, std::move(picture));
}

}  // namespace tessan::emu
