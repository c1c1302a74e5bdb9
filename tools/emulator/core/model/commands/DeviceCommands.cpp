// Printer mechanics: beeper, fonts, drawer, continuing after paper ran out.
#include "core/model/commands/Command.h"

namespace tessan::emu {

// 13: no parameters.
void Beep(CommandCall& c) {
  c.AnswerOperator();
}

// 26: font number (byte) -> paper width in dots (word), character width and
// height in dots, number of fonts.
void GetFontParams(CommandCall& c) {
  const uint8_t font = c.params.U8();
  if (c.BadFormat()) return;
  const Fonts& fonts = c.state.mechanism.fonts;
  if (font < 1 || font > fonts.size()) return c.Fail(errors::kBadParameters);
  const FontMetrics& m = fonts[font - 1];
  PutLE(c.data, m.paperWidthDots, 2);
  c.data.push_back(m.charWidthDots);
  c.data.push_back(m.charHeightDots);
  c.data.push_back(static_cast<uint8_t>(fonts.size()));
}

// 28: drawer number (byte, 0 or 1). The drawer stays open until the control
// channel closes it, as a real one stays open until someone pushes it shut.
void OpenDrawer(CommandCall& c) {
  const uint8_t drawer = c.params.U8();
  if (c.BadFormat()) return;
  if (drawer > 1) return c.Fail(errors::kBadParameters);
  c.state.mechanism.flags |= flags::kDrawerOpen;
  c.AnswerOperator();
}

// B0: resumes printing after the paper ran out during a print: the rest of
// the print takes the time it still needed.
void ContinuePrint(CommandCall& c) {
  if (!c.state.mechanism.ContinuePrint(c.nowMs)) return c.Fail(errors::kWrongSubmode);
  c.AnswerOperator();
}

}  // namespace tessan::emu
