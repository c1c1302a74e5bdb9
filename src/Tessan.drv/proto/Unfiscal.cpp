/*
 * Prints a host's non-fiscal document on the fiscal printer. Print checks the block, cleans up the
 * printer, resets per-document state and walks the block's items. Text parts gather in a Pending
 * line that the next line, block, barcode, logo or the block's end flushes. Every text line goes
 * through PrintTextLine. While a left- or right-aligned barcode with flow text is kept, lines are
 * collected and printed as one picture beside it. Barcodes are first tried as printer commands,
 * and the generator draws them as a picture when refused. FinishDocument then feeds, prints
 * command 52, waits for printing to end, cuts and records lastCutTime.
 */
#include "Tessan.drv/proto/Unfiscal.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/PrintLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/BarcodeGenerator.h"
#include "Tessan.drv/proto/Graphics.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/QrCode.h"
#include "base/Encoding.h"
#include "base/OnExit.h"
#include "base/Text.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/UnfiscalTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"
#include "platform/Module.h"

namespace tessan {
namespace {

using layout::CutRequest;
using layout::LoadDataRequest;
using layout::OpenDrawerRequest;
using layout::PrintBarcodeRequest;
using layout::PrintEan13Request;
using layout::PrintLineInFontRequest;
using layout::PrintLineRequest;
using layout::PrintMultidimensionalBarcodeRequest;
using layout::PrintPictureRequest;
using layout::PrintStatusAnswer;

// Print-line flags: which tapes a text command prints on.
constexpr uint8_t kControlTape = 0x01;
constexpr uint8_t kReceiptTape = 0x02;
constexpr uint8_t kSheet = 0x04;

// Tapes 1 gives the receipt tape only and 2 the control tape only; any other value gives both.
// Sheet adds 0x04, so tapes 0 on a slip gives 0x07.
uint8_t TapeFlags(int64_t tapes, bool sheet) {
  uint8_t flags = tapes == 1   ? kReceiptTape
                  : tapes == 2 ? kControlTape
                               : kControlTape | kReceiptTape;
  if (sheet) flags |= kSheet;
  return flags;
}

// QR data is loaded in 64-byte blocks whose numbers run from 0 up to 127 within one document.
constexpr size_t kDataBlockSize = 64;
constexpr int kMaxDataBlock = 127;
constexpr uint8_t kDataKindBarcode = 0x00;
constexpr uint8_t kQrSymbology = 0x03;
constexpr int64_t kMinQrCell = 3;
constexpr int64_t kMaxQrCell = 8;
// Graphic lines stored in the printer that a logo may name.
constexpr int64_t kMaxLogoLine = 1200;
// The print flags of D1, bit 0: the printer has finished printing.
constexpr uint8_t kPrintDone = 0x01;
// The cut after a non-fiscal document: type 1, a partial cut (0 cuts the
// paper through).
constexpr uint8_t kPartialCut = 0x01;
// Font numbers travel in one byte.
constexpr int64_t kMaxFontNumber = 255;

// Example: a correction level of 5 is sent as 3, and -1 as 0.
uint8_t QrCorrectionByte(int32_t level) {
  return static_cast<uint8_t>(std::clamp(level, 0, 3));
}

// Left is 0 and right is 2; centre and any unknown value are sent as 1.
uint8_t QrAlignByte(int32_t align) {
  switch (align) {
    case kQRcodeLeft:
      return 0x00;
    case kQRcodeRight:
      return 0x02;
    default:
      return 0x01;
  }
}

// Example: position 2 becomes '2', and 7 becomes '3'.
char TextPositionChar(int32_t position) {
  return static_cast<char>('0' + std::clamp(position, 0, 3));
}

}  // namespace

// The line being put together from TextPart and RawBlock items.
struct TUnfiscalPrinter::Pending {
  // The tag whose tapes and font settings the line uses; null means one receipt tape and the
  // default font.
  std::string text;  // code page 1251
  const TunfTextCommon_Tag* item = nullptr;
};

// The default generator is given the module's directory.
TUnfiscalPrinter::TUnfiscalPrinter(TPrinter& printer)
    : TUnfiscalPrinter(printer, std::make_unique<TBarcodeGenerator>(platform::ModuleDir())) {}

TUnfiscalPrinter::TUnfiscalPrinter(TPrinter& printer, std::unique_ptr<TBarcodeGenerator> generator)
    : printer_(printer), generator_(std::move(generator)) {}

TUnfiscalPrinter::~TUnfiscalPrinter() = default;

// The data block counter restarts for each document, so every QR code in one document shares
// blocks 0 to 127.
void TUnfiscalPrinter::StartDocument() {
  dataBlockCounter_ = 0;
  keptBarcode_ = nullptr;
  workList_.clear();
}

// Logos, barcode pictures and kept-barcode pictures go to the receipt tape only, plus the sheet
// inside a slip block.
uint8_t TUnfiscalPrinter::Flags() const {
  return TapeFlags(1, sheet_);
}

bool TUnfiscalPrinter::PrintLine(const std::string& utf8, TUFRresult& result) {
  return PrintTextLine(PrintableText(utf8), nullptr, result);
}

bool TUnfiscalPrinter::PrintTextLine(const std::string& cp1251, const TunfTextCommon_Tag* item,
                                     TUFRresult& result) {
  // While a barcode is kept, the line is only collected. Once the count reaches the barcode's
  // FlowTextLines (the third line for 3), the barcode is printed with them.
  if (keptBarcode_ == nullptr) return SendTextLine(cp1251, item, result);
  workList_.push_back(cp1251);
  if (static_cast<int64_t>(workList_.size()) >= keptBarcode_->ReadFlowTextLines()) {
    return PrintKeptBarcode(result);
  }
  return true;
}

// Precedence runs: both big flags give command 12 at the bold line length, then an explicit
// FontNum, then big width (DoubleWFont, default 4), then big height (DoubleHFont, default 1), then
// the device's default font. Only when there is none does command 17 get used. Cases that set a
// font keep the command LineFont starts with, which SendTextLine sends with the font only when it
// is 2F.
TUnfiscalPrinter::LineFont TUnfiscalPrinter::ChooseLineFont(const TunfTextCommon_Tag* item) const {
  const PrinterSettings& settings = printer_.Settings();
  const bool bigWidth = item != nullptr && item->ReadBigWidth();
  const bool bigHeight = item != nullptr && item->ReadBigHeight();
  const int64_t fontNum = item != nullptr ? item->ReadFontNum().value_or(0) : 0;
  const TParameters& parameters = printer_.Parameters();

  LineFont line;
  // Width matters only for the retry in SendTextLine, which cuts a refused line to it.
  line.width = settings.lineLength;
  if (bigWidth && bigHeight) {
    line.command = cmd::k12_PRINT_BOLD_TEXT;
    line.width = settings.boldLineLength;
  } else if (fontNum > 0) {
    line.font = fontNum;
    line.source = "FontNum";
  } else if (bigWidth) {
    line.font = parameters.GetParam(kDoubleWFont).IntegerOr(4);
    line.source = "DoubleWFont";
  } else if (bigHeight) {
    line.font = parameters.GetParam(kDoubleHFont).IntegerOr(1);
    line.source = "DoubleHFont";
  } else if (settings.defaultFont >= 1) {
    line.font = settings.defaultFont;
  } else {
    line.command = cmd::k17_PRINT_NORMAL_TEXT;
  }
  return line;
}

TUnfiscalPrinter::LineFont TUnfiscalPrinter::LineFontFor(const TunfTextCommon_Tag* item) {
  LineFont line = ChooseLineFont(item);
  // A font number travels in one byte, and fonts count from 1: a number
  // outside, in a block printed without its check, is brought to the
  // nearest font rather than wrapping into another one.
  if (line.command == cmd::k2F_PRINT_TEXT_CUR_FONT &&
      (line.font < 1 || line.font > kMaxFontNumber)) {
    // Example: a FontNum of 300 is logged and printed in font 255, and 0 or less in font 1.
    const int64_t clamped = std::clamp<int64_t>(line.font, 1, kMaxFontNumber);
    printer_.Log().Writef(kLogWarning, "%s %lld is not a font number, font %lld is used",
                          line.source != nullptr ? line.source : "Font",
                          static_cast<long long>(line.font), static_cast<long long>(clamped));
    line.font = clamped;
  }
  return line;
}

bool TUnfiscalPrinter::SendTextLine(const std::string& cp1251, const TunfTextCommon_Tag* item,
                                    TUFRresult& result) {
  // Lines without an item print on the receipt tape only.
  const uint8_t flags = TapeFlags(item != nullptr ? item->ReadTapes() : 1, sheet_);
  const LineFont line = LineFontFor(item);
  const uint16_t command = line.command;
  const int64_t font = line.font;
  const int32_t width = line.width;

  auto send = [&](std::string_view text) {
    if (command == cmd::k2F_PRINT_TEXT_CUR_FONT) {
      return printer_.Execute(Request<PrintLineInFontRequest>()
                                  .Set<PrintLineInFontRequest::Flags>(flags)
                                  .Set<PrintLineInFontRequest::Font>(font)
                                  .Set<PrintLineInFontRequest::Text>(text),
                              result);
    }
    return printer_.Execute(Request<PrintLineRequest>(command)
                                .Set<PrintLineRequest::Flags>(flags)
                                .Set<PrintLineRequest::Text>(text),
                            result);
  };
  if (send(cp1251)) return true;
  // A line the printer refuses (still printing, too long for the font) is
  // tried once more, cut to the line width when it is longer. A link that
  // failed has retried already.
  if (IsLinkFailure(result.Code())) return false;
  // Example: with a width of 48, a refused 60-character line is resent as its first 48 characters;
  // a line no longer than the width is resent unchanged.
  std::string_view retry = cp1251;
  if (width > 0 && retry.size() > static_cast<size_t>(width)) {
    retry = retry.substr(0, static_cast<size_t>(width));
  }
  return send(retry);
}

// Pending is emptied before the line prints, so a failure cannot print it twice. The line prints
// before the kept barcode so that it still counts among that barcode's lines. A barcode still
// waiting here is printed with however many lines it has collected.
bool TUnfiscalPrinter::Flush(Pending& pending, TUFRresult& result) {
  if (!pending.text.empty()) {
    const std::string line = std::move(pending.text);
    const TunfTextCommon_Tag* item = pending.item;
    pending = Pending();
    if (!PrintTextLine(line, item, result)) return false;
  }
  pending = Pending();
  return keptBarcode_ == nullptr || PrintKeptBarcode(result);
}

bool TUnfiscalPrinter::PrintBlock(const TUnfiscal_Tag& block, TUFRresult& result) {
  if (block.IsAbsent()) return true;
  // Slip mode lasts for this block only; the guard below clears it on every exit.
  sheet_ = block.ReadSlip() != 0;
  // A kept barcode belongs to this block: whatever happens, it does not
  // outlive it.
  OnExit reset{[this] {
    sheet_ = false;
    keptBarcode_ = nullptr;
    workList_.clear();
  }};
  // The delay follows every item, including beeps and pauses.
  const int32_t delay = printer_.Settings().unfiscalLineDelay;
  Pending pending;
  for (const auto& child : block.Items()) {
    if (!PrintItem(*child, pending, result)) return false;
    if (delay > 0) printer_.Clock().SleepMs(delay);
  }
  return Flush(pending, result);
}

// Barcodes and logos flush pending text first so it prints above them. Lines and text blocks take
// pending text as their prefix, and text parts only add to it.
bool TUnfiscalPrinter::PrintItem(const TUnfChild_Tag& item, Pending& pending, TUFRresult& result) {
  switch (item.Kind()) {
    case kUnfTextLine:
      return PrintLineItem(static_cast<const TunfTextLine_Tag&>(item), pending, result);
    case kUnfTextPart:
      AddTextPart(static_cast<const TunfTextPart_Tag&>(item), pending);
      return true;
    case kUnfTextBlock:
      return PrintTextBlock(static_cast<const TunfTextBlock_Tag&>(item), pending, result);
    case kUnfRawBlock:
      return StartRawBlock(static_cast<const TunfRawBlock_Tag&>(item), pending, result);
    case kUnfBarCode:
      return Flush(pending, result) &&
             PrintBarcode(static_cast<const TunfBarCode_Tag&>(item), result);
    case kUnfLogo:
      return Flush(pending, result) && PrintLogo(static_cast<const TunfLogo_Tag&>(item), result);
    case kUnfBeep:
      return printer_.Execute(cmd::k13_BEEP, result);
    case kUnfDrawer:
      return OpenDrawer(static_cast<const TunfDrawer_Tag&>(item).Number().AsInteger(), result);
    case kUnfPass:
      return FeedLines(static_cast<const TunfPass_Tag&>(item), result);
    case kUnfWait:
      Pause(static_cast<const TunfWait_Tag&>(item));
      return true;
    case kUnfAddInfo:
      // Additional data for the host's own use: nothing to print.
      return true;
  }
  return true;
}

bool TUnfiscalPrinter::PrintLineItem(const TunfTextLine_Tag& line, Pending& pending,
                                     TUFRresult& result) {
  // Pending text goes in front of the line's own text, and the line's tag, not the parts' tag,
  // decides tapes and font.
  const std::string text = pending.text + PrintableText(line.Text(true).AsUTF8());
  pending = Pending();
  return PrintTextLine(text, &line, result);
}

void TUnfiscalPrinter::AddTextPart(const TunfTextPart_Tag& part, Pending& pending) {
  pending.text += PrintableText(part.Text(true).AsUTF8());
  // When parts come from several tags, the last part's tag decides how the combined line prints.
  pending.item = &part;
}

bool TUnfiscalPrinter::PrintTextBlock(const TunfTextBlock_Tag& text, Pending& pending,
                                      TUFRresult& result) {
  // Example: pending "x" and "a\r\nb\rc" print as "xa" and "b c".
  const std::string all = pending.text + Utf8ToCp1251(text.TextContent());
  pending = Pending();
  for (std::string line : Split(all, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::replace(line.begin(), line.end(), '\r', ' ');
    if (!PrintTextLine(line, &text, result)) return false;
  }
  return true;
}

bool TUnfiscalPrinter::StartRawBlock(const TunfRawBlock_Tag& raw, Pending& pending,
                                     TUFRresult& result) {
  // The host's own bytes go as they are; text is printed in the printer's
  // code page like every other text.
  const std::string data = raw.IsBase64() ? raw.Data() : Utf8ToCp1251(raw.Data());
  // Pending text is printed before the raw data takes its place, so the data starts a new line.
  // Later text parts may still join it before it prints with the default font.
  const bool ok = Flush(pending, result);
  pending.text = data;
  return ok;
}

bool TUnfiscalPrinter::FeedLines(const TunfPass_Tag& pass, TUFRresult& result) {
  // Out-of-range counts are clamped with a warning rather than failing: -2 lines feed none.
  const int64_t lines = WithinLimits("Pass Lines", pass.ReadLines(), 0, kMaxPassLines);
  bool ok = true;
  for (int64_t i = 0; ok && i < lines; ++i)
    ok = PrintTextLine(" ", nullptr, result);
  return ok;
}

void TUnfiscalPrinter::Pause(const TunfWait_Tag& wait) {
  const int64_t ms = WithinLimits("Wait MSecs", wait.ReadMSecs(), 0, kMaxWaitMs);
  if (ms > 0) printer_.Clock().SleepMs(ms);
}

// Unlike TPrinter::CheckLimits, which fails the call, this brings the value into range and only
// logs it.
int64_t TUnfiscalPrinter::WithinLimits(const char* name, int64_t value, int64_t minimum,
                                       int64_t maximum) {
  if (value >= minimum && value <= maximum) return value;
  const int64_t clamped = std::clamp(value, minimum, maximum);
  printer_.Log().Writef(kLogWarning, "%s %lld is outside [%lld...%lld], %lld is used", name,
                        static_cast<long long>(value), static_cast<long long>(minimum),
                        static_cast<long long>(maximum), static_cast<long long>(clamped));
  return clamped;
}

bool TUnfiscalPrinter::OpenDrawer(int64_t number, TUFRresult& result) {
  // Only drawers 0 and 1 are accepted; any other number fails the item.
  if (!TPrinter::CheckLimits("DrawerNum", number, 0, 1, result)) return false;
  return printer_.Execute(Request<OpenDrawerRequest>().Set<OpenDrawerRequest::Drawer>(number),
                          result);
}

bool TUnfiscalPrinter::LogoLines(const TunfLogo_Tag& logo, int64_t& first, int64_t& last,
                                 TUFRresult& result) {
  const std::string number = logo.Number().AsUTF8();
  const size_t dash = number.find('-', 1);
  const auto begin = dash == std::string::npos ? std::nullopt : ParseInt64(number.substr(0, dash));
  const auto end = dash == std::string::npos ? std::nullopt : ParseInt64(number.substr(dash + 1));
  if (!begin || !end) {
    result.Set(kLogicError,
               Format("Invalid Number field format: %s, must <n1>-<n2>", number.c_str()));
    return false;
  }
  first = *begin;
  last = *end;
  return TPrinter::CheckLimits("Begin graphic line number", first, 1, kMaxLogoLine, result) &&
         TPrinter::CheckLimits("End graphic line number", last, 1, kMaxLogoLine, result);
}

bool TUnfiscalPrinter::PrintLogo(const TunfLogo_Tag& logo, TUFRresult& result) {
  int64_t first = 0;
  int64_t last = 0;
  if (!LogoLines(logo, first, last, result)) return false;
  return printer_.Execute(Request<PrintPictureRequest>()
                              .Set<PrintPictureRequest::FirstLine>(first)
                              .Set<PrintPictureRequest::LastLine>(last)
                              .Set<PrintPictureRequest::Flags>(Flags()),
                          result);
}

// EAN-13, Code 128, Code 39 and QR are tried as printer commands. Other types, or a command the
// printer answered with a refusal, leave used false. In that case the barcode is kept for flow
// text or drawn as a picture. A false return from a command path ends the item without a picture.
bool TUnfiscalPrinter::PrintBarcode(const TunfBarCode_Tag& barcode, TUFRresult& result) {
  bool used = false;
  switch (barcode.ReadType()) {
    case kBarCodeEAN13:
      if (!PrintEan13(barcode, used, result)) return false;
      break;
    case kBarCodeCode128:
    case kBarCodeCode39:
      if (!PrintHardwareBarcode(barcode, used, result)) return false;
      break;
    case kBarCodeQRCode:
      if (!PrintQrCode(barcode, used, result)) return false;
      break;
    default:
      break;
  }
  if (used) return true;
  const int32_t align = barcode.ReadAlign();
  // A barcode with flow text that is centred is drawn alone, since the text has no side to go on.
  if (barcode.ReadFlowTextLines() > 0 && (align == kQRcodeLeft || align == kQRcodeRight)) {
    keptBarcode_ = &barcode;
    workList_.clear();
    return true;
  }
  platform::DotPicture picture;
  if (!generator_->Draw(barcode, picture, result)) return false;
  return PrintPicture(printer_, picture, align, Flags(), result);
}

bool TUnfiscalPrinter::Ean13Number(const std::string& value, int64_t& number, TUFRresult& result) {
  const auto parsed = ParseInt64(value);
  if (!parsed) {
    result.Set(kAssertInvalidXMLParams, "Barcode value " + value + " is not integer value");
    return false;
  }
  number = *parsed;
  // Accepts 0 to 999999999999, at most twelve digits.
  return TPrinter::CheckLimits("Barcode value", number, 0, 999999999999, result);
}

bool TUnfiscalPrinter::SendBarcodeCommand(const CommandRequest& request, bool& used,
                                          TUFRresult& result) {
  TUFRresult& own = printer_.OwnResult();
  used = printer_.Execute(request, own);
  // True with used false means the printer answered with a refusal, and the caller draws the
  // barcode instead. False means there was no answer, and the error is copied to the caller.
  if (used || !IsLinkFailure(own.Code())) return true;
  // No answer at all: the printer may well have printed the barcode, and a
  // picture of it would put it on the paper a second time.
  result.SetFrom(own);
  return false;
}

bool TUnfiscalPrinter::PrintEan13(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result) {
  int64_t number = 0;
  if (!Ean13Number(barcode.Value().AsUTF8(), number, result)) return false;
  return SendBarcodeCommand(Request<PrintEan13Request>().Set<PrintEan13Request::Barcode>(number),
                            used, result);
}

bool TUnfiscalPrinter::PrintHardwareBarcode(const TunfBarCode_Tag& barcode, bool& used,
                                            TUFRresult& result) {
  const bool code128 = barcode.ReadType() == kBarCodeCode128;
  return SendBarcodeCommand(
      Request<PrintBarcodeRequest>()
          .Set<PrintBarcodeRequest::Height>(std::clamp<int64_t>(barcode.ReadHeight(), 1, 255))
          .Set<PrintBarcodeRequest::Width>(std::clamp<int64_t>(barcode.ReadWidth(), 1, 255))
          .Set<PrintBarcodeRequest::TextPosition>(TextPositionChar(barcode.ReadTextPosition()))
          .Set<PrintBarcodeRequest::Type>(code128 ? '8' : '4')
          .Set<PrintBarcodeRequest::Reserve>('0')
          .Set<PrintBarcodeRequest::Barcode>(barcode.Value().AsUTF8()),
      used, result);
}

bool TUnfiscalPrinter::PrintQrCode(const TunfBarCode_Tag& barcode, bool& used, TUFRresult& result) {
  // Used stays false, so PrintBarcode either keeps the code for its lines or draws it alone when
  // centred.
  if (barcode.ReadFlowTextLines() > 0) return true;  // drawn beside its text
  const std::string value = barcode.Value().AsUTF8();
  if (value.empty() || value.size() > kQrMaxData) {
    result.Set(kLogicError, "QR-code data is too long or empty");
    return false;
  }
  // Example: 150 bytes need 3 blocks. With the counter at 126 they would reach block 128, which is
  // past 127, so the code is refused.
  const size_t blocks = (value.size() + kDataBlockSize - 1) / kDataBlockSize;
  if (dataBlockCounter_ + blocks - 1 > static_cast<size_t>(kMaxDataBlock)) {
    result.Set(kLogicError, "Too much data to load");
    return false;
  }
  const uint8_t firstBlock = dataBlockCounter_;
  for (size_t offset = 0; offset < value.size(); offset += kDataBlockSize) {
    const std::string chunk = value.substr(offset, kDataBlockSize);
    bool loaded = false;
    if (!SendBarcodeCommand(Request<LoadDataRequest>()
                                .Set<LoadDataRequest::Kind>(kDataKindBarcode)
                                .Set<LoadDataRequest::Block>(dataBlockCounter_++)
                                .Set<LoadDataRequest::Data>(chunk),
                            loaded, result)) {
      return false;
    }
    // Blocks already loaded stay counted, and the picture fallback follows.
    if (!loaded) return true;  // refused: drawn as a picture
  }

  const int32_t level = std::clamp(barcode.ReadCorrectionLevel(), 0, 3);
  // Data beyond the level's capacity is refused by the document's check;
  // the largest version is the printer's best try for a block that had none.
  int version = QrVersionFor(value.size(), level);
  if (version == 0) version = kQrVersions;
  // Example: version 5 has 37 cells per side. A height of 200 gives 5 dots per cell, which is sent
  // as it is, while a height of 50 gives 1, which is raised to 3.
  const int cells = 17 + 4 * version;
  const int64_t height = barcode.ReadHeight();
  const int64_t cell = height / cells;
  const int64_t limited = std::clamp(cell, kMinQrCell, kMaxQrCell);
  TLog& log = printer_.Log();
  log.Writef(kLogTalk,
             "QR-code calculated [Data bytes: %d, Version: %d, Cells count: %d, Height: %d, "
             "Cell size: %d]",
             static_cast<int>(value.size()), version, cells, static_cast<int>(height),
             static_cast<int>(cell));
  log.Writef(kLogTalk,
             "QR-code printing [Version: %d (1..40, 0 - auto), Cell size: %d -> %d (limits 3..8)]",
             version, static_cast<int>(cell), static_cast<int>(limited));
  using Qr = PrintMultidimensionalBarcodeRequest;
  return SendBarcodeCommand(Request<Qr>()
                                .Set<Qr::Type>(kQrSymbology)
                                .Set<Qr::DataLength>(value.size())
                                .Set<Qr::FirstBlock>(firstBlock)
                                .Set<Qr::Version>(version)
                                .Set<Qr::Parameter2>(0)
                                .Set<Qr::CellSize>(limited)
                                .Set<Qr::Parameter4>(0)
                                .Set<Qr::CorrectionLevel>(QrCorrectionByte(level))
                                .Set<Qr::Align>(QrAlignByte(barcode.ReadAlign())),
                            used, result);
}

// The kept state is cleared before drawing, so a failure cannot leave a barcode waiting for the
// next block. Lines are converted back to UTF-8 for the text drawer. The text gets the line width
// minus the code's width and the gap, and never less than 0.
bool TUnfiscalPrinter::PrintKeptBarcode(TUFRresult& result) {
  const TunfBarCode_Tag& barcode = *keptBarcode_;
  std::vector<std::string> lines;
  lines.reserve(workList_.size());
  for (const std::string& line : workList_)
    lines.push_back(Cp1251ToUtf8(line));
  keptBarcode_ = nullptr;
  workList_.clear();

  platform::DotPicture code;
  if (!generator_->Draw(barcode, code, result)) return false;
  const bool codeLeft = barcode.ReadAlign() == kQRcodeLeft;
  const int textWidth = std::max(0, kGraphicsLineDots - code.width - kFlowGapDots);
  platform::DotPicture text;
  std::string error;
  if (!platform::DrawTextLines(lines, textWidth, kFlowLineDots, text, error)) {
    result.Set(kLogicError, error);
    return false;
  }
  // One picture the width of the line: the barcode at its side, the lines
  // beside it from the top.
  platform::DotPicture joined(kGraphicsLineDots, std::max(code.height, text.height));
  // A right-aligned code sits at the right edge, with its text starting at x 0.
  const int codeX = codeLeft ? 0 : kGraphicsLineDots - code.width;
  const int textX = codeLeft ? code.width + kFlowGapDots : 0;
  for (int y = 0; y < code.height; ++y) {
    for (int x = 0; x < code.width; ++x)
      joined.At(codeX + x, y) = code.At(x, y);
  }
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x)
      joined.At(textX + x, y) = text.At(x, y);
  }
  // The joined picture already spans the full line, so it is printed left-aligned.
  return PrintPicture(printer_, joined, kQRcodeLeft, Flags(), result);
}

// Works only in the printer's own result, so nothing here fails the document. Feeding uses
// PassBefCut, default 5, clamped to the pass limit.
void TUnfiscalPrinter::FinishDocument(const TUnfiscal_Tag& doc) {
  TUFRresult& own = printer_.OwnResult();
  own.Clear();
  // Each step goes through the link's full retry cycle: once the link is
  // gone, the steps after it would each wait that long for nothing.
  auto linkUp = [&] { return !IsLinkFailure(own.Code()); };
  const bool cut = doc.ReadCutAfter();
  if (cut) {
    const int64_t lines = std::clamp<int64_t>(
        printer_.Parameters().GetParam(kPassBefCut).IntegerOr(5), 0, kMaxPassLines);
    for (int64_t i = 0; i < lines && linkUp(); ++i)
      SendTextLine(" ", nullptr, own);
  }
  if (linkUp()) printer_.Execute(cmd::k52_PRINT_CLISHE, own);
  if (!cut || !linkUp()) return;
  // The cut waits until the printer has finished printing, but not for ever.
  platform::Clock& clock = printer_.Clock();
  const int64_t start = clock.MonotonicMs();
  // Polling stops when the done bit is set, the answer lacks print flags, the command fails or the
  // time limit passes. Any of these leads to the cut.
  while (clock.MonotonicMs() - start < kCutPollLimitMs) {
    if (!printer_.Execute(cmd::kD1_ERROR_CODES, own)) break;
    const auto flags = printer_.Answer<PrintStatusAnswer>().Find<PrintStatusAnswer::PrintFlags>();
    if (!flags || (*flags & kPrintDone) != 0) break;
    clock.SleepMs(kCutPollIntervalMs);
  }
  if (!linkUp()) return;
  printer_.Execute(Request<CutRequest>().Set<CutRequest::Kind>(kPartialCut), own);
  // Shift opening reads this time to pause before a non-paper report.
  printer_.lastCutTime = clock.Now();
}

// A failure that is not a link failure still gets feed, command 52 and cut, while the block's
// error stays in the result.
bool TUnfiscalPrinter::Print(const TUnfiscal_Tag& doc, TUFRresult& result) {
  if (!CheckBlock(doc, result)) return false;
  if (!printer_.CleanUp(false, result)) return false;
  StartDocument();
  const bool ok = PrintBlock(doc, result);
  if (!ok && IsLinkFailure(result.Code())) {
    printer_.Log().Write(kLogWarning,
                         "The link is gone: the document is left without its spacing, header "
                         "and cut");
    return false;
  }
  FinishDocument(doc);
  return ok;
}

}  // namespace tessan
