// Lines of text: 17 in font 1, 12 in the bold font 2 (double width and
// height), 2F in a font of the request, and 29 feeding blank lines. A line
// goes on the tapes its flags name.
//
// A line longer than its font's characters per line (paper width divided
// by character width, the 26 answer) is wrapped: the rest goes on the next
// line in the same font, as many lines as it takes. Nothing is refused for
// its length.
#include <algorithm>

#include "core/model/commands/Command.h"
#include "core/model/commands/PrintLines.h"

namespace tessan::emu {
namespace {

constexpr int kNormalFont = 1;
constexpr int kBoldFont = 2;

void PrintLine(CommandCall& c, uint8_t flags, int font, Bytes text) {
  PrinterState& s = c.state;
  if (const uint8_t err = StartLines(s)) return c.Fail(err);
  c.AnswerOperator();
  if (!s.PrintsOnPaper()) return;
  // Fixed-size text fields arrive padded with zero bytes.
  while (!text.empty() && text.back() == 0)
    text.pop_back();
  const FontMetrics& cell = s.mechanism.fonts[static_cast<size_t>(font - 1)];
  const size_t perLine =
      std::max<size_t>(1, cell.paperWidthDots / std::max<int>(1, cell.charWidthDots));
  size_t offset = 0;
  do {
    const size_t size = std::min(perLine, text.size() - offset);
    s.tape.Text(flags, font,
                std::string(text.begin() + static_cast<std::ptrdiff_t>(offset),
                            text.begin() + static_cast<std::ptrdiff_t>(offset + size)));
    offset += size;
  } while (offset < text.size());
}

}  // namespace

// 17: flags (byte: 1 control tape, 2 receipt tape, 4 sheet), text -> operator.
void PrintNormalText(CommandCall& c) {
  const uint8_t flags = c.params.U8();
  Bytes text = c.params.Rest();
  if (c.BadFormat()) return;
  PrintLine(c, flags, kNormalFont, std::move(text));
}

// 12: flags, text in the bold font -> operator.
void PrintBoldText(CommandCall& c) {
  const uint8_t flags = c.params.U8();
  Bytes text = c.params.Rest();
  if (c.BadFormat()) return;
  PrintLine(c, flags, kBoldFont, std::move(text));
}

// 2F: flags, font number (1..9), text -> operator.
void PrintTextInFont(CommandCall& c) {
  const uint8_t flags = c.params.U8();
  const uint8_t font = c.params.U8();
  Bytes text = c.params.Rest();
  if (c.BadFormat()) return;
  if (font < 1 || font > c.state.mechanism.fonts.size()) return c.Fail(errors::kBadParameters);
  PrintLine(c, flags, font, std::move(text));
}

// 29: flags, number of lines (byte) -> operator. Blank lines of font 1.
void FeedPaper(CommandCall& c) {
  const uint8_t flags = c.params.U8();
  const uint8_t lines = c.params.U8();
  if (c.BadFormat()) return;
  if (const uint8_t err = StartLines(c.state)) return c.Fail(err);
  c.AnswerOperator();
  if (!c.state.PrintsOnPaper()) return;
  for (int i = 0; i < lines; ++i)
    c.state.tape.Text(flags, kNormalFont, "");
}

}  // namespace tessan::emu
