// Barcodes the printer draws itself: EAN-13 (C2), the hardware linear codes
// (CB) and QR codes (DE) of data loaded block by block beforehand (DD). The
// pictures come from libzint at the printer's dot size; a barcode that does
// not fit the paper, or a value its symbology cannot hold, is refused with
// 0x33. A model that draws no barcodes (state key barcode-commands 0)
// answers C2, CB and DE with 0x37, as it does every command it lacks.
#include <algorithm>

#include "base/Text.h"
#include "core/model/commands/Command.h"
#include "core/model/commands/PrintLines.h"
#include "core/model/tape/Barcodes.h"

namespace tessan::emu {
namespace {

constexpr uint64_t kMaxEan13Value = 999999999999;  // twelve digits, the check digit is added
constexpr uint8_t kDataKindBarcode = 0x00;
constexpr uint8_t kQrCodeType = 0x03;
constexpr size_t kMaxQrData = 7089;
constexpr int kMaxQrCellDots = 16;
constexpr int kDefaultQrCellDots = 3;  // cell size 0: the printer's choice

// Where DE puts the code: its alignment byte.
namespace qrAlign {
constexpr uint8_t kLeft = 0;
constexpr uint8_t kRight = 2;
}  // namespace qrAlign

char Ean13CheckDigit(const std::string& twelve) {
  int sum = 0;
  for (size_t i = 0; i < twelve.size(); ++i)
    sum += (twelve[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Checks what every barcode command needs of the printer before it draws.
uint8_t BarcodeRefusal(PrinterState& s) {
  if (!s.identity.drawsBarcodes) return errors::kNotSupported;
  return StartLines(s);
}

}  // namespace

// C2: the value (5 bytes, 0..999999999999) -> operator. An EAN-13 of the
// value's twelve digits and their check digit, centred, on the receipt tape.
void PrintEan13(CommandCall& c) {
  const uint64_t value = c.params.Le(5);
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (const uint8_t err = BarcodeRefusal(s)) return c.Fail(err);
  if (value > kMaxEan13Value) return c.Fail(errors::kBadParameters);
  const std::string digits = Format("%012llu", static_cast<unsigned long long>(value));
  std::optional<Bitmap> picture = DrawEan13(digits);
  if (!picture) return c.Fail(errors::kBadParameters);
  c.AnswerOperator();
  if (!s.PrintsOnPaper()) return;
  const int x = CentredX(s, picture->Width());
  s.tape.Barcode(tapes::kReceipt, "EAN-13", digits + Ean13CheckDigit(digits), x,
                 std::move(*picture));
}

// CB: bar height in dots (byte, 1..), module width in dots (byte, 1..),
// text position ('0' none, '1' above, '2' below, '3' both), type ('2'
// EAN-13, '4' Code-39, '8' Code-128), a reserved character, the value ->
// operator. Centred on the receipt tape.
void PrintHardwareBarcode(CommandCall& c) {
  const uint8_t height = c.params.U8();
  const uint8_t width = c.params.U8();
  const uint8_t position = c.params.U8();
  const uint8_t type = c.params.U8();
  c.params.U8();  // reserved
  const Bytes value = c.params.Rest();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (const uint8_t err = BarcodeRefusal(s)) return c.Fail(err);
  Symbology symbology;
  switch (type) {
    case '2':
      symbology = Symbology::kEan13;
      break;
    case '4':
      symbology = Symbology::kCode39;
      break;
    case '8':
      symbology = Symbology::kCode128;
      break;
    default:
      return c.Fail(errors::kBadParameters);
  }
  if (position < '0' || position > '3' || value.empty()) return c.Fail(errors::kBadParameters);
  const std::string text = ToString(value);
  std::optional<Bitmap> picture = DrawLinear(
      symbology, text, width, height, static_cast<TextPosition>(position - '0'), PaperWidth(s));
  if (!picture || picture->Width() > PaperWidth(s)) return c.Fail(errors::kBadParameters);
  c.AnswerOperator();
  if (!s.PrintsOnPaper()) return;
  const int x = CentredX(s, picture->Width());
  s.tape.Barcode(tapes::kReceipt, SymbologyName(symbology), text, x, std::move(*picture));
}

// DD: data kind (byte, 0x00: barcode data), block number (byte, 0..127),
// 1..64 data bytes -> operator. The block is kept until it is loaded again.
void LoadData(CommandCall& c) {
  const uint8_t kind = c.params.U8();
  const uint8_t block = c.params.U8();
  const Bytes data = c.params.Rest();
  if (c.BadFormat()) return;
  if (kind != kDataKindBarcode || block >= kDataBlockCount || data.empty() ||
      data.size() > kDataBlockBytes) {
    return c.Fail(errors::kBadParameters);
  }
  c.state.memory.dataBlocks[block] = ToString(data);
  c.AnswerOperator();
}

// DE: type (byte, 0x03 QR code), data length (word), first data block
// (byte), version (byte, 0 the smallest that holds the data, 1..40), 0,
// cell size in dots (byte, 1..16; 0 the printer's 3), 0, correction level
// (byte, 0..3: 7, 15, 25, 30 %), alignment (byte, 0 left, 1 centre, 2 right)
// -> version used, 0, cell size, 0, correction level, width and height in
// dots (words). The data are the loaded blocks from the first on, 64 bytes
// each, up to the length.
void PrintMultidimensionalBarcode(CommandCall& c) {
  const uint8_t type = c.params.U8();
  const uint16_t length = c.params.U16();
  const uint8_t firstBlock = c.params.U8();
  const uint8_t version = c.params.U8();
  c.params.U8();
  const uint8_t cellByte = c.params.U8();
  c.params.U8();
  const uint8_t level = c.params.U8();
  const uint8_t align = c.params.U8();
  if (c.BadFormat()) return;
  PrinterState& s = c.state;
  if (const uint8_t err = BarcodeRefusal(s)) return c.Fail(err);
  const int cell = cellByte == 0 ? kDefaultQrCellDots : cellByte;
  if (type != kQrCodeType || length < 1 || length > kMaxQrData || version > 40 ||
      cell > kMaxQrCellDots || level > 3 || align > qrAlign::kRight) {
    return c.Fail(errors::kBadParameters);
  }
  std::string data;
  for (size_t block = firstBlock; data.size() < length; ++block) {
    // Every block but the last must be whole, or the data have a gap.
    if (block >= kDataBlockCount || s.memory.dataBlocks[block].empty() ||
        data.size() % kDataBlockBytes != 0) {
      return c.Fail(errors::kBadParameters);
    }
    data += s.memory.dataBlocks[block];
  }
  data.resize(length);
  std::optional<QrCode> qr = DrawQr(data, version, cell, level, PaperWidth(s));
  if (!qr || qr->picture.Width() > PaperWidth(s)) return c.Fail(errors::kBadParameters);

  const int width = qr->picture.Width();
  c.data = {static_cast<uint8_t>(qr->version), 0, static_cast<uint8_t>(cell), 0, level};
  PutLE(c.data, static_cast<uint64_t>(width), 2);
  PutLE(c.data, static_cast<uint64_t>(qr->picture.Height()), 2);
  if (!s.PrintsOnPaper()) return;
  int x = CentredX(s, width);
  if (align == qrAlign::kLeft) x = 0;
  if (align == qrAlign::kRight) x = PaperWidth(s) - width;
  s.tape.Barcode(tapes::kReceipt, "QR", data, x, std::move(qr->picture));
}

}  // namespace tessan::emu
