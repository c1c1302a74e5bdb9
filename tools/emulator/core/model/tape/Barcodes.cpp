#include "core/model/tape/Barcodes.h"

#include <zint.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tessan::emu {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

Symbol NewSymbol(int symbology) {
  Symbol symbol(ZBarcode_Create());
  if (!symbol) return symbol;
  symbol->symbology = symbology;
  symbol->input_mode = DATA_MODE;
  symbol->whitespace_width = 0;
  symbol->whitespace_height = 0;
  symbol->border_width = 0;
  return symbol;
}

// Encodes, then draws the symbol unless it is wider than `maxWidthDots`:
// a long value at a large module would otherwise make libzint draw a
// picture of hundreds of megabytes only for it to be refused. libzint draws
// one module as two pixels at scale 1: a scale of half the module's dots
// makes one pixel one dot.
bool Rasterise(zint_symbol& symbol, const std::string& value, int moduleDots, int maxWidthDots) {
  const auto* data = reinterpret_cast<const unsigned char*>(value.data());
  if (ZBarcode_Encode(&symbol, data, static_cast<int>(value.size())) >= ZINT_ERROR) return false;
  if (static_cast<int64_t>(symbol.width) * moduleDots > maxWidthDots) return false;
  symbol.scale = static_cast<float>(moduleDots) / 2.0f;
  return ZBarcode_Buffer(&symbol, 0) < ZINT_ERROR && symbol.bitmap != nullptr &&
         symbol.bitmap_width > 0 && symbol.bitmap_height > 0;
}

// libzint's raster is red, green, blue per pixel; dark pixels are black dots.
Bitmap FromRaster(const zint_symbol& symbol) {
  Bitmap dots(symbol.bitmap_width, symbol.bitmap_height);
  for (int y = 0; y < symbol.bitmap_height; ++y) {
    for (int x = 0; x < symbol.bitmap_width; ++x) {
      const size_t i = (static_cast<size_t>(y) * symbol.bitmap_width + x) * 3;
      if (symbol.bitmap[i] < 128) dots.Set(x, y);
    }
  }
  return dots;
}

Bitmap Rows(const Bitmap& from, int first, int count) {
  Bitmap part(from.Width(), count);
  part.Draw(from, 0, -first);
  return part;
}

int ZintType(Symbology symbology) {
  switch (symbology) {
    case Symbology::kEan13:
      return BARCODE_EANX;
    case Symbology::kCode128:
      return BARCODE_CODE128;
    case Symbology::kCode39:
      return BARCODE_CODE39;
  }
  return BARCODE_CODE128;
}

bool IsEan13Value(const std::string& value) {
  return (value.size() == 12 || value.size() == 13) &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const char* SymbologyName(Symbology symbology) {
  switch (symbology) {
    case Symbology::kEan13:
      return "EAN-13";
    case Symbology::kCode128:
      return "Code-128";
    case Symbology::kCode39:
      return "Code-39";
  }
  return "";
}

std::optional<Bitmap> DrawLinear(Symbology symbology, const std::string& value, int moduleDots,
                                 int barDots, TextPosition text, int maxWidthDots) {
  if (value.empty() || moduleDots < 1 || barDots < 1) return std::nullopt;
  // libzint makes an EAN-8 or an add-on of other lengths; the printer
  // draws an EAN-13 or nothing.
  if (symbology == Symbology::kEan13 && !IsEan13Value(value)) return std::nullopt;
  // The bars alone, then the same with the lettering under them: the rows
  // that the second has more are the lettering, which goes where it is asked.
  Symbol bars = NewSymbol(ZintType(symbology));
  if (!bars) return std::nullopt;
  bars->show_hrt = 0;
  bars->height = static_cast<float>(barDots) / static_cast<float>(moduleDots);
  bars->guard_descent = 0;
  if (!Rasterise(*bars, value, moduleDots, maxWidthDots)) return std::nullopt;
  Bitmap picture = FromRaster(*bars);
  if (text == TextPosition::kNone) return picture;

  Symbol lettered = NewSymbol(ZintType(symbology));
  if (!lettered) return std::nullopt;
  lettered->show_hrt = 1;
  lettered->height = bars->height;
  lettered->guard_descent = 0;
  if (!Rasterise(*lettered, value, moduleDots, maxWidthDots)) return std::nullopt;
  const Bitmap whole = FromRaster(*lettered);
  if (whole.Width() != picture.Width() || whole.Height() <= picture.Height()) return picture;
  const Bitmap lettering = Rows(whole, picture.Height(), whole.Height() - picture.Height());
  Bitmap out(picture.Width(), 0);
  if (text == TextPosition::kAbove || text == TextPosition::kAboveAndBelow) out.Append(lettering);
  out.Append(picture);
  if (text == TextPosition::kBelow || text == TextPosition::kAboveAndBelow) out.Append(lettering);
  return out;
}

std::optional<Bitmap> DrawEan13(const std::string& twelveDigits) {
  constexpr int kModuleDots = 2;
  constexpr int kBarDots = 80;
  if (twelveDigits.size() != 12 || !IsEan13Value(twelveDigits)) return std::nullopt;
  Symbol symbol = NewSymbol(BARCODE_EANX);
  if (!symbol) return std::nullopt;
  symbol->show_hrt = 1;
  symbol->height = static_cast<float>(kBarDots) / kModuleDots;
  constexpr int kNoLimit = 1 << 20;
  if (!Rasterise(*symbol, twelveDigits, kModuleDots, kNoLimit)) return std::nullopt;
  return FromRaster(*symbol);
}

std::optional<QrCode> DrawQr(const std::string& data, int version, int cellDots, int level,
                             int maxWidthDots) {
  if (data.empty() || version < 0 || version > 40 || cellDots < 1 || level < 0 || level > 3) {
    return std::nullopt;
  }
  Symbol symbol = NewSymbol(BARCODE_QRCODE);
  if (!symbol) return std::nullopt;
  symbol->option_1 = level + 1;  // L, M, Q, H
  symbol->option_2 = version;
  if (!Rasterise(*symbol, data, cellDots, maxWidthDots)) return std::nullopt;
  // A version asked for that cannot hold the data is not quietly made larger.
  const int used = (symbol->width - 17) / 4;
  if (version != 0 && used != version) return std::nullopt;
  return QrCode{FromRaster(*symbol), used};
}

}  // namespace tessan::emu
