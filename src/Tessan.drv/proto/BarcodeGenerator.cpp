/*
 * Turns a BarCode item into a dot picture through the external barcode library. Draw maps the
 * item's type to a symbology and parameter, and rejects a width beyond a graphics line or an empty
 * picture before anything is loaded. It then loads the library and calls its entry point twice:
 * once to learn the picture's byte length, and again with a buffer of that size. The library is
 * released on every return after a successful load. The size the library reports is checked
 * against the bytes it returned before any dot is unpacked.
 */
#include "Tessan.drv/proto/BarcodeGenerator.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/OnExit.h"
#include "base/Text.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/UnfiscalTags.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// Indexed by the library's return code after masking to seven bits; any index from 8 up gets a
// generic text from ErrorText instead.
constexpr std::array<const char*, 8> kErrorTexts = {
    "Ok",
    "Unknown error",
    "Internal exception",
    "Too small out buffer size",
    "Unknown code type",
    "UnSupported text pos",
    "UnSupported correct level",
    "Internal error",
};

// A picture no barcode needs: what a library asks for beyond it is refused
// rather than allocated.
constexpr uint32_t kMaxPictureBytes = 1u << 20;
// No request asks for more rows than this.
constexpr int64_t kMaxPictureRows = 4096;

// Every failure in this file goes through here, so each one carries kLogicError; returning false
// lets callers write return Fail(...).
bool Fail(TUFRresult& result, const std::string& message) {
  result.Set(kLogicError, message);
  return false;
}

}  // namespace

TBarcodeGenerator::TBarcodeGenerator(std::string folder) : folder_(std::move(folder)) {}

TBarcodeGenerator::~TBarcodeGenerator() = default;

std::string TBarcodeGenerator::ErrorText(int32_t code) {
  // Only the low seven bits choose the text: 0x85 gives index 5, "UnSupported text pos", while -1
  // gives 127, past the table, so "Unknown error code 127".
  const auto index = static_cast<size_t>(code & 127);
  if (index < kErrorTexts.size()) return kErrorTexts[index];
  return Format("Unknown error code %d", static_cast<int>(index));
}

bool TBarcodeGenerator::Load(BarCodeGenerate_t& entry, TUFRresult& result) {
  const std::string path = folder_ + BCG_LIBRARY_FILE;
  if (!library_.Open(path)) return Fail(result, Format("Unable to load library %s", path.c_str()));
  // The extended entry point is preferred and the plain one is tried only when it is absent; when
  // neither exists the library is closed again, so a failed Load leaves nothing open.
  void* symbol = library_.Symbol(BCG_ENTRY_EX);
  if (symbol == nullptr) symbol = library_.Symbol(BCG_ENTRY);
  if (symbol == nullptr) {
    library_.Close();
    return Fail(result, Format("Unable to get fucntion %s address from library %s", BCG_ENTRY,
                               path.c_str()));
  }
  entry = reinterpret_cast<BarCodeGenerate_t>(symbol);
  return true;
}

void TBarcodeGenerator::Release() {
  library_.Close();
}

int64_t TBarcodeGenerator::PictureWidth(const TunfBarCode_Tag& barcode) {
  const int64_t n = static_cast<int64_t>(barcode.Value().AsUTF8().size());
  // Beyond a graphics line either way: the width check says so without the
  // products overflowing.
  const int64_t moduleWidth = std::clamp<int64_t>(barcode.ReadWidth(), 0, kGraphicsLineDots + 1);
  // Code 128 at module width 2 with a 10-byte value gives 2 × (12 × 13 + 1) = 314 dots, and Code
  // 39 gives 2 × (16 × 13 − 1) = 414. Any other type is drawn as EAN-13's 95 modules, so width 6
  // already gives 570 and fails Draw's line check.
  switch (barcode.ReadType()) {
    case kBarCodeCode128:
      return moduleWidth * (12 * (n + 3) + 1);
    case kBarCodeCode39:
      return moduleWidth * (16 * (n + 3) - 1);
    case kBarCodeQRCode:
      // A QR code's width is its clamped height, whatever the value's length.
      return std::clamp<int64_t>(barcode.ReadHeight(), 0, kMaxPictureRows);
    default:
      return moduleWidth * 95;
  }
}

bool TBarcodeGenerator::Draw(const TunfBarCode_Tag& barcode, platform::DotPicture& picture,
                             TUFRresult& result) {
  const std::string value = barcode.Value().AsUTF8();
  const int64_t height = std::clamp<int64_t>(barcode.ReadHeight(), 0, kMaxPictureRows);
  // Zero-filled so every field not set here reaches the library as zero; Size tells it which
  // record layout it was given.
  BarCodeRequest request = {};
  request.Size = sizeof request;
  switch (barcode.ReadType()) {
    case kBarCodeCode128:
      request.Symbology = BCG_CODE128;
      request.Parameter = barcode.ReadTextPosition();
      break;
    case kBarCodeCode39:
      request.Symbology = BCG_CODE39;
      request.Parameter = barcode.ReadTextPosition();
      break;
    case kBarCodeQRCode:
      request.Symbology = BCG_QRCODE;
      request.Parameter = barcode.ReadCorrectionLevel();
      break;
    default:
      request.Symbology = BCG_EAN13;
      request.Parameter = barcode.ReadTextPosition();
      break;
  }
  const int64_t width = PictureWidth(barcode);
  if (width > kGraphicsLineDots) return Fail(result, "Barcode is too wide");
  // Nothing to draw at all is no picture the library could make either.
  if (width < 1 || height < 1 || value.empty()) {
    return Fail(result, "Barcode generate error: " + ErrorText(BCG_INTERNAL_ERROR));
  }
  request.Width = static_cast<int32_t>(width);
  request.Height = static_cast<int32_t>(height);
  request.Value = value.c_str();
  request.ValueLength = static_cast<uint32_t>(value.size());

  // From here on, every return releases the library through the OnExit guard, whether it succeeds
  // or fails.
  BarCodeGenerate_t entry = nullptr;
  if (!Load(entry, result)) return false;
  OnExit release{[this] { Release(); }};

  // First call: Picture is still null from the zero fill, so this call only learns in reply.Length
  // how many bytes the picture needs.
  BarCodeReply reply = {};
  reply.Size = sizeof reply;
  int32_t code = entry(&request, &reply);
  if (code != 0) return Fail(result, "Barcode generate error: " + ErrorText(code));
  // The records are packed: their fields are copied, never referred to.
  const uint32_t length = reply.Length;
  // The announced length is capped at 1 << 20 bytes before anything is allocated.
  if (length > kMaxPictureBytes) {
    return Fail(result, "Barcode generate out data array index out of range");
  }
  // At least one byte, so data() points at real storage even when the library reports a length of
  // zero.
  std::vector<uint8_t> buffer(std::max<uint32_t>(length, 1), 0);
  reply.Picture = buffer.data();
  reply.Length = length;
  // Second call fills the buffer through the same request record; its Width and Height are read
  // back afterwards rather than reused from width and height, so whatever the library left there
  // is what gets checked.
  code = entry(&request, &reply);
  if (code != 0) return Fail(result, "Barcode generate error: " + ErrorText(code));

  // The library's word on the size is checked against the bytes it gave.
  const int64_t w = request.Width;
  const int64_t h = request.Height;
  if (w > kGraphicsLineDots) return Fail(result, "Barcode is too wide");
  // Rows are padded to whole bytes: w = 314 gives a stride of 40, so h = 100 needs 4000 bytes, and
  // any smaller length is refused.
  const int64_t stride = (w + 7) / 8;
  if (w < 1 || h < 1 || h > kMaxPictureRows || stride * h > static_cast<int64_t>(length)) {
    return Fail(result, "Barcode generate out data array index out of range");
  }
  picture = platform::DotPicture(static_cast<int>(w), static_cast<int>(h));
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = buffer.data() + stride * y;
    for (int x = 0; x < picture.width; ++x) {
      // Dots arrive most significant bit first: x = 0 is bit 7 of the row's first byte, and x = 9
      // is bit 6 of its second.
      picture.At(x, y) = (row[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return true;
}

}  // namespace tessan
