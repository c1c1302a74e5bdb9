// The check of a non-fiscal block before any of it is printed. Printing
// stops at the first item that fails, and paper cannot be taken back: a host
// that mends its document and sends it again would get the lines before the
// failure twice. So every attribute is read here through the converter
// printing uses, and every value printing would refuse is refused here, with
// the message printing would give or one that says which value and why.
#include <algorithm>
#include <string_view>

#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/BarcodeGenerator.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/QrCode.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/UnfiscalTags.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

using layout::FontAnswer;
using layout::FontRequest;

// Font numbers travel in one byte: the most a printer that does not say how
// many fonts it has can have.
constexpr int64_t kByteFonts = 255;
// Bytes a data block carries and the numbers a document's blocks may take.
constexpr size_t kDataBlockBytes = 64;
constexpr size_t kDataBlockNumbers = 128;

const char* QrLevelName(int32_t level) {
  static constexpr const char* kNames[] = {"7%", "15%", "25%", "30%"};
  return kNames[std::clamp(level, 0, 3)];
}

// Whether the symbology can hold the value: Code-39 its own set (small
// letters are printed as capitals), Code-128 the 128 ASCII characters.
bool Encodable(int32_t type, std::string_view value) {
  if (value.empty()) return false;
  if (type == kBarCodeCode39) {
    constexpr std::string_view kCode39 =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz -.$/+%";
    return value.find_first_not_of(kCode39) == std::string_view::npos;
  }
  for (const char c : value) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace

// What the items before the one being checked have used up.
struct TUnfiscalPrinter::CheckState {
  size_t dataBlocks = 0;  // numbers the QR codes' data blocks take
};

int64_t TUnfiscalPrinter::FontCount() {
  if (fontCount_) return *fontCount_;
  TUFRresult& own = printer_.OwnResult();
  if (!printer_.Execute(Request<FontRequest>().Set<FontRequest::Font>(1), own)) {
    // Asked again with the next document: a printer that did not answer
    // now has not said that it has no fonts.
    return kByteFonts;
  }
  const auto fonts = printer_.Answer<FontAnswer>().Find<FontAnswer::Fonts>();
  fontCount_ = fonts && *fonts > 0 ? *fonts : kByteFonts;
  return *fontCount_;
}

bool TUnfiscalPrinter::CheckBlock(const TUnfiscal_Tag& block, TUFRresult& result) {
  if (block.IsAbsent()) return true;
  try {
    block.ReadCutAfter();
    block.ReadSlip();
    block.ReadPosition();
    CheckState state;
    for (const auto& child : block.Items()) {
      if (!CheckItem(*child, state, result)) return false;
    }
    return true;
  } catch (const TAssertion&) {
    throw;  // the driver's own fault, not the document's
  } catch (const TException& e) {
    // A converter's message names the element, the attribute and the value.
    result.Set(kAssertInvalidXMLParams, e.what());
    return false;
  }
}

bool TUnfiscalPrinter::CheckItem(const TUnfChild_Tag& item, CheckState& state, TUFRresult& result) {
  switch (item.Kind()) {
    case kUnfTextLine:
      static_cast<const TunfTextLine_Tag&>(item).Text(true).AsUTF8();
      return CheckTextItem(static_cast<const TunfTextCommon_Tag&>(item), result);
    case kUnfTextPart:
      static_cast<const TunfTextPart_Tag&>(item).Text(true).AsUTF8();
      return CheckTextItem(static_cast<const TunfTextCommon_Tag&>(item), result);
    case kUnfTextBlock:
      return CheckTextItem(static_cast<const TunfTextCommon_Tag&>(item), result);
    case kUnfRawBlock:
      static_cast<const TunfRawBlock_Tag&>(item).Data();
      return true;
    case kUnfBarCode:
      return CheckBarcode(static_cast<const TunfBarCode_Tag&>(item), state, result);
    case kUnfLogo: {
      int64_t first = 0;
      int64_t last = 0;
      return LogoLines(static_cast<const TunfLogo_Tag&>(item), first, last, result);
    }
    case kUnfDrawer:
      return TPrinter::CheckLimits(
          "DrawerNum", static_cast<const TunfDrawer_Tag&>(item).Number().AsInteger(), 0, 1, result);
    case kUnfPass:
      static_cast<const TunfPass_Tag&>(item).ReadLines();
      return true;
    case kUnfWait:
      static_cast<const TunfWait_Tag&>(item).ReadMSecs();
      return true;
    case kUnfBeep:
    case kUnfAddInfo:
      return true;
  }
  return true;
}

// The item's attributes, and the font its lines would go out in: a font the
// printer does not have would stop the document at its first line.
bool TUnfiscalPrinter::CheckTextItem(const TunfTextCommon_Tag& item, TUFRresult& result) {
  item.ReadTapes();
  const LineFont line = ChooseLineFont(&item);
  if (line.command != cmd::k2F_PRINT_TEXT_CUR_FONT || line.source == nullptr) return true;
  return TPrinter::CheckLimits(line.source, line.font, 1, FontCount(), result);
}

bool TUnfiscalPrinter::CheckBarcode(const TunfBarCode_Tag& barcode, CheckState& state,
                                    TUFRresult& result) {
  barcode.ReadWidth();
  barcode.ReadHeight();
  barcode.ReadTextPosition();
  barcode.ReadAlign();
  const int32_t type = barcode.ReadType();
  const int32_t level = std::clamp(barcode.ReadCorrectionLevel(), 0, 3);
  const bool flowing = barcode.ReadFlowTextLines() > 0;
  const std::string value = barcode.Value().AsUTF8();
  switch (type) {
    case kBarCodeEAN13: {
      int64_t number = 0;
      return Ean13Number(value, number, result);
    }
    case kBarCodeCode128:
    case kBarCodeCode39:
      if (Encodable(type, value)) return true;
      result.Set(kAssertInvalidXMLParams,
                 Format("Barcode value \"%s\" cannot be coded in %s", value.c_str(),
                        type == kBarCodeCode39 ? "Code-39" : "Code-128"));
      return false;
    case kBarCodeQRCode:
      break;
    default:
      return true;
  }
  if (value.empty() || value.size() > kQrMaxData) {
    result.Set(kLogicError, "QR-code data is too long or empty");
    return false;
  }
  const size_t capacity = QrCapacity(value, level);
  if (value.size() > capacity) {
    result.Set(kLogicError, Format("QR-code data of %zu bytes is too long for correction level "
                                   "%s: at most %zu bytes",
                                   value.size(), QrLevelName(level), capacity));
    return false;
  }
  if (flowing) {
    // Drawn beside its lines as a picture, never by the printer.
    if (TBarcodeGenerator::PictureWidth(barcode) > kGraphicsLineDots) {
      result.Set(kLogicError, "Barcode is too wide");
      return false;
    }
    return true;
  }
  state.dataBlocks += (value.size() + kDataBlockBytes - 1) / kDataBlockBytes;
  if (state.dataBlocks > kDataBlockNumbers) {
    result.Set(kLogicError, "Too much data to load");
    return false;
  }
  return true;
}

}  // namespace tessan
