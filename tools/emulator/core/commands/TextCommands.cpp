// Lines of text: 17 in the normal font, 12 in the bold (double) font, 2F in
// a font of the request. A line goes on the tapes its flags name. The
// printer buffers lines, so a line never waits for the print before it;
// only a printer without paper refuses one.
#include "core/commands/Command.h"

namespace tessan::emu {
namespace {

constexpr int kNormalFont = 1;
constexpr int kBoldFont = 2;
constexpr uint8_t kFontCount = 9;

void PrintLine(CommandCall& c, uint8_t flags, int font, Bytes text) {
  const uint8_t refusal = c.state.PrintRefusal();
  if (refusal != errors::kOk && refusal != errors::kPrinting) return c.Fail(refusal);
  while (!text.empty() && text.back() == 0)
    text.pop_back();
  if (c.state.PrintsOnPaper()) c.state.tape.Text(flags, font, ToString(text));
  c.AnswerOperator();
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
  if (font == 0 || font > kFontCount) return c.Fail(errors::kBadParameters);
  PrintLine(c, flags, font, std::move(text));
}

}  // namespace tessan::emu
