// The barcode generator library: draws EAN-13, Code-128, Code-39 and QR
// codes as one-bit pictures for printers that cannot draw them themselves.
//
// libzint encodes the value and rasterises it; this file picks the module
// size that fits the requested width, lays out the human-readable text at
// the requested position and packs the picture into the bit layout of
// barcodegen.h. Nothing here keeps state between calls, so the driver may
// load and release the library around every barcode.
//
// Sizes: a linear code gets the widest whole module width that keeps it
// within the requested width (at least one dot per module) and exactly the
// requested height when its text fits inside it; a QR code gets the largest
// whole cell size that keeps it within the requested width, square. The text
// comes from libzint's own raster font and is left out at one dot per module,
// where libzint has no font small enough.
#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "barcodegen.h"

#if defined(_WIN32)
#define BCG_EXPORT
#else
#define BCG_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Longest value accepted: the largest QR code holds 7089 digits.
constexpr uint32_t kMaxValueLength = 7089;
// Pictures larger than this are no barcode a receipt printer can print.
constexpr int kMaxDots = 4096;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;  // one byte per dot, row by row, 1 black

  uint8_t At(int x, int y) const { return dots[static_cast<size_t>(y) * width + x]; }
};

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// libzint's raster as dots: dark pixels are black.
Picture FromRaster(const zint_symbol& symbol) {
  Picture p;
  p.width = symbol.bitmap_width;
  p.height = symbol.bitmap_height;
  p.dots.resize(static_cast<size_t>(p.width) * p.height);
  for (size_t i = 0; i < p.dots.size(); ++i) {
    p.dots[i] = symbol.bitmap[i * 3] < 128 ? 1 : 0;
  }
  return p;
}

bool SameRow(const Picture& p, int a, int b) {
  return std::equal(p.dots.begin() + static_cast<ptrdiff_t>(a) * p.width,
                    p.dots.begin() + static_cast<ptrdiff_t>(a + 1) * p.width,
                    p.dots.begin() + static_cast<ptrdiff_t>(b) * p.width);
}

void AppendRows(Picture& to, const Picture& from, int first, int count) {
  const auto begin = from.dots.begin() + static_cast<ptrdiff_t>(first) * from.width;
  to.dots.insert(to.dots.end(), begin, begin + static_cast<ptrdiff_t>(count) * from.width);
  to.height += count;
}

// libzint leaves room around some symbols (EAN's quiet zones); the picture
// is only what is drawn, from the leftmost to the rightmost black dot.
void CropSides(Picture& p) {
  int left = p.width;
  int right = -1;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  if (right < left) return;
  Picture cropped;
  cropped.width = right - left + 1;
  cropped.height = p.height;
  cropped.dots.reserve(static_cast<size_t>(cropped.width) * cropped.height);
  for (int y = 0; y < p.height; ++y) {
    const auto row = p.dots.begin() + static_cast<ptrdiff_t>(y) * p.width;
    cropped.dots.insert(cropped.dots.end(), row + left, row + right + 1);
  }
  p = std::move(cropped);
}

Symbol NewSymbol(int type) {
  Symbol symbol(ZBarcode_Create());
  if (!symbol) return symbol;
  symbol->symbology = type;
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 0;
  symbol->whitespace_width = 0;
  symbol->whitespace_height = 0;
  symbol->border_width = 0;
  return symbol;
}

// Encodes and rasterises at `dotsPerModule`.
int Render(zint_symbol& symbol, const std::string& value, int dotsPerModule) {
  if (ZBarcode_Encode(&symbol, reinterpret_cast<const unsigned char*>(value.data()),
                      static_cast<int>(value.size())) >= ZINT_ERROR) {
    return BCG_INTERNAL_ERROR;
  }
  symbol.scale = static_cast<float>(dotsPerModule) / 2.0f;
  if (ZBarcode_Buffer(&symbol, 0) >= ZINT_ERROR || symbol.bitmap == nullptr) {
    return BCG_INTERNAL_ERROR;
  }
  return BCG_OK;
}

int DrawQr(const std::string& value, int width, int level, Picture& out) {
  if (level < 0 || level > 3) return BCG_UNSUPPORTED_CORRECTION;
  Symbol symbol = NewSymbol(BARCODE_QRCODE);
  if (!symbol) return BCG_INTERNAL_ERROR;
  symbol->option_1 = level + 1;  // L, M, Q, H
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(value.data()),
                      static_cast<int>(value.size())) >= ZINT_ERROR) {
    return BCG_INTERNAL_ERROR;
  }
  const int cell = std::max(1, width / std::max(1, symbol->width));
  Symbol drawn = NewSymbol(BARCODE_QRCODE);
  if (!drawn) return BCG_INTERNAL_ERROR;
  drawn->option_1 = level + 1;
  if (const int rc = Render(*drawn, value, cell); rc != BCG_OK) return rc;
  out = FromRaster(*drawn);
  return BCG_OK;
}

int DrawLinear(int type, std::string value, int width, int height, int textPosition, Picture& out) {
  if (textPosition < 0 || textPosition > 3) return BCG_UNSUPPORTED_TEXT_POS;
  if (type == BARCODE_EANX) {
    // A shorter number is the same number with leading zeros; without them
    // libzint would make an EAN-8 of it.
    if (value.empty() || value.size() > 13 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return BCG_INTERNAL_ERROR;
    }
    if (value.size() < 12) value.insert(0, 12 - value.size(), '0');
  }
  Symbol probe = NewSymbol(type);
  if (!probe) return BCG_INTERNAL_ERROR;
  if (ZBarcode_Encode(probe.get(), reinterpret_cast<const unsigned char*>(value.data()),
                      static_cast<int>(value.size())) >= ZINT_ERROR) {
    return BCG_INTERNAL_ERROR;
  }
  const int module = std::max(1, width / std::max(1, probe->width));

  Symbol symbol = NewSymbol(type);
  if (!symbol) return BCG_INTERNAL_ERROR;
  symbol->show_hrt = textPosition != 0 ? 1 : 0;
  symbol->height = 4;
  symbol->guard_descent = 0;
  if (const int rc = Render(*symbol, value, module); rc != BCG_OK) return rc;
  const Picture raster = FromRaster(*symbol);
  if (raster.width <= 0 || raster.height <= 0) return BCG_INTERNAL_ERROR;

  // The bars are the rows equal to the first; below them is the text.
  int barsEnd = 1;
  while (barsEnd < raster.height && SameRow(raster, 0, barsEnd))
    ++barsEnd;
  const int textRows = textPosition != 0 ? raster.height - barsEnd : 0;
  const int strips = textPosition == 3 ? 2 : (textPosition != 0 ? 1 : 0);
  const int barRows = std::max(1, height - strips * textRows);

  out = Picture();
  out.width = raster.width;
  const bool top = textPosition == 1 || textPosition == 3;
  const bool bottom = textPosition == 2 || textPosition == 3;
  if (top && textRows > 0) AppendRows(out, raster, barsEnd, textRows);
  for (int i = 0; i < barRows; ++i)
    AppendRows(out, raster, 0, 1);
  if (bottom && textRows > 0) AppendRows(out, raster, barsEnd, textRows);
  CropSides(out);
  return BCG_OK;
}

int Draw(const BarCodeRequest& request, Picture& picture) {
  // The record is packed: its fields are copied, never referred to.
  const std::string value(request.Value, request.ValueLength);
  const int32_t wantedWidth = request.Width;
  const int32_t wantedHeight = request.Height;
  const int32_t parameter = request.Parameter;
  const int width = std::clamp(wantedWidth, 1, kMaxDots);
  const int height = std::clamp(wantedHeight, 1, kMaxDots);
  switch (request.Symbology) {
    case BCG_EAN13:
      return DrawLinear(BARCODE_EANX, value, width, height, parameter, picture);
    case BCG_CODE128:
      return DrawLinear(BARCODE_CODE128, value, width, height, parameter, picture);
    case BCG_CODE39:
      return DrawLinear(BARCODE_CODE39, value, width, height, parameter, picture);
    case BCG_QRCODE:
      return DrawQr(value, width, parameter, picture);
    default:
      return BCG_UNKNOWN_CODE_TYPE;
  }
}

int32_t Produce(BarCodeRequest* request, BarCodeReply* reply) {
  if (request == nullptr || reply == nullptr) return BCG_UNKNOWN_ERROR;
  if (request->Size != sizeof(BarCodeRequest) || reply->Size != sizeof(BarCodeReply)) {
    return BCG_UNKNOWN_ERROR;
  }
  if (request->Value == nullptr || request->ValueLength == 0 ||
      request->ValueLength > kMaxValueLength) {
    return BCG_INTERNAL_ERROR;
  }
  Picture picture;
  if (const int rc = Draw(*request, picture); rc != BCG_OK) return rc;
  if (picture.width > kMaxDots || picture.height > kMaxDots) return BCG_INTERNAL_ERROR;

  const size_t stride = (static_cast<size_t>(picture.width) + 7) / 8;
  const size_t needed = stride * static_cast<size_t>(picture.height);
  request->Width = picture.width;
  request->Height = picture.height;
  if (reply->Picture == nullptr) {
    reply->Length = static_cast<uint32_t>(needed);
    return BCG_OK;
  }
  if (reply->Length < needed) {
    reply->Length = static_cast<uint32_t>(needed);
    return BCG_SMALL_BUFFER;
  }
  std::memset(reply->Picture, 0, needed);
  for (int y = 0; y < picture.height; ++y) {
    uint8_t* row = reply->Picture + stride * static_cast<size_t>(y);
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != 0) row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
  }
  reply->Length = static_cast<uint32_t>(needed);
  return BCG_OK;
}

int32_t Guarded(BarCodeRequest* request, BarCodeReply* reply) {
  try {
    return Produce(request, reply);
  } catch (...) {
    return BCG_INTERNAL_EXCEPTION;
  }
}

}  // namespace

extern "C" {

BCG_EXPORT int32_t BCG_CALL GenerateEx(BarCodeRequest* request, BarCodeReply* reply) {
  return Guarded(request, reply);
}

// The older name of the same entry point.
BCG_EXPORT int32_t BCG_CALL Generate(BarCodeRequest* request, BarCodeReply* reply) {
  return Guarded(request, reply);
}

}  // extern "C"
