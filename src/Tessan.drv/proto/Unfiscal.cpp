#include "Tessan.drv/proto/Unfiscal.h"

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "fpCommon/base/Encoding.h"
#include "fpCommon/base/Text.h"
#include "fpCommon/document/UnfiscalTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// Print-line flags: which tapes a text command prints on.
constexpr uint8_t kControlTape = 0x01;
constexpr uint8_t kReceiptTape = 0x02;
constexpr uint8_t kSheet = 0x04;

uint8_t TapeFlags(int64_t tapes, bool sheet) {
  uint8_t flags = tapes == 1   ? kReceiptTape
                  : tapes == 2 ? kControlTape
                               : kControlTape | kReceiptTape;
  if (sheet) flags |= kSheet;
  return flags;
}

}  // namespace

void TUnfiscalPrinter::StartDocument() {}

bool TUnfiscalPrinter::PrintLine(const std::string& utf8, TUFRresult& result) {
  return PrintTextLine(utf8, sheet_, nullptr, result);
}

bool TUnfiscalPrinter::PrintTextLine(const std::string& utf8, bool sheet,
                                     const TunfTextCommon_Tag* item, TUFRresult& result) {
  const PrinterSettings& settings = printer_.Settings();
  const uint8_t flags = TapeFlags(item != nullptr ? item->ReadTapes() : 1, sheet);
  const bool bigWidth = item != nullptr && item->ReadBigWidth();
  const bool bigHeight = item != nullptr && item->ReadBigHeight();
  const int64_t fontNum = item != nullptr ? item->ReadFontNum().value_or(0) : 0;
  const TParameters& parameters = printer_.Parameters();

  uint16_t command = cmd::k2F_PRINT_TEXT_CUR_FONT;
  int64_t font = 0;
  int32_t width = settings.lineLength;
  if (bigWidth && bigHeight) {
    command = cmd::k12_PRINT_BOLD_TEXT;
    width = settings.boldLineLength;
  } else if (bigWidth) {
    font = fontNum > 0 ? fontNum : parameters.GetParam(kDoubleWFont).IntegerOr(4);
  } else if (bigHeight) {
    font = fontNum > 0 ? fontNum : parameters.GetParam(kDoubleHFont).IntegerOr(1);
  } else if (fontNum > 0) {
    font = fontNum;
  } else if (settings.defaultFont >= 1) {
    font = settings.defaultFont;
  } else {
    command = cmd::k17_PRINT_NORMAL_TEXT;
  }

  auto send = [&](std::string_view text) {
    CommandParams params;
    params.Byte(flags);
    if (command == cmd::k2F_PRINT_TEXT_CUR_FONT) params.Byte(static_cast<uint8_t>(font));
    params.Text(text);
    return printer_.Execute(command, params, result);
  };
  if (send(utf8)) return true;
  // A line the printer refuses is tried once more, cut to the line width.
  const std::string cp1251 = PrintableText(utf8);
  if (width <= 0 || cp1251.size() <= static_cast<size_t>(width)) return false;
  return send(Cp1251ToUtf8(cp1251.substr(0, static_cast<size_t>(width))));
}

bool TUnfiscalPrinter::PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) {
  if (block.IsAbsent()) return true;
  const bool sheet = block.ReadSlip() != 0;
  std::string pending;
  const TunfTextCommon_Tag* pendingItem = nullptr;
  for (const auto& child : block.Items()) {
    switch (child->Kind()) {
      case kUnfTextLine: {
        const auto& line = static_cast<const TunfTextLine_Tag&>(*child);
        if (!PrintTextLine(pending + line.Text(true).AsUTF8(), sheet, &line, result)) return false;
        pending.clear();
        pendingItem = nullptr;
        break;
      }
      case kUnfTextPart: {
        const auto& part = static_cast<const TunfTextPart_Tag&>(*child);
        pending += part.Text(true).AsUTF8();
        pendingItem = &part;
        break;
      }
      case kUnfTextBlock: {
        const auto& text = static_cast<const TunfTextBlock_Tag&>(*child);
        for (const std::string& line : Split(pending + text.TextContent(), '\n')) {
          std::string clean = line;
          if (!clean.empty() && clean.back() == '\r') clean.pop_back();
          if (!PrintTextLine(clean, sheet, &text, result)) return false;
        }
        pending.clear();
        pendingItem = nullptr;
        break;
      }
      default:
        break;
    }
  }
  if (!pending.empty() && !PrintTextLine(pending, sheet, pendingItem, result)) return false;
  return true;
}

bool TUnfiscalPrinter::Print(const TUnfiscal_Tag& doc, TUFRresult& result) {
  if (!printer_.CleanUp(false, result)) return false;
  StartDocument();
  return PrintBlock(doc, result);
}

}  // namespace tessan
