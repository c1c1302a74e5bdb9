/*
 * Draws a document of tape items onto a one-bit page and encodes the page as PNG. TapeRenderer
 * owns a FreeType library and one face, opened by Open or OpenDefault. Render adds up the item
 * heights, capped at kMaxPictureRows, and then draws each text line glyph by glyph into fixed
 * cells scaled to that font's metrics; pictures and barcodes are copied at their x. TearOff adds a
 * blank gap and a toothed edge below the page, and EncodePng writes the page into a string through
 * a libpng write callback. Until a face is opened, text lines take their rows but stay blank.
 */
#include "core/picture/TapePicture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

#include "base/Encoding.h"

namespace tessan::emu {
namespace {

// 8 dots per millimetre times 1000, for the PNG's physical size.
constexpr int kDotsPerMetre = 8000;  // 8 dots per millimetre: a 203 dpi head

// Code points of a UTF-8 text, surrogate pairs joined.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::vector<char32_t> points;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A high surrogate followed by a low one becomes a single code point, such as D83D DE00 giving
    // 0x1F600; a surrogate on its own is passed through as it is.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                       (static_cast<char32_t>(units[i + 1]) - 0xDC00));
      ++i;
    } else {
      points.push_back(u);
    }
  }
  return points;
}

const FontMetrics& CellOf(const Fonts& fonts, int font) {
  // Fonts are numbered from 1, and any number out of range falls back to the first, so fonts must
  // not be empty.
  return font >= 1 && font <= static_cast<int>(fonts.size()) ? fonts[static_cast<size_t>(font - 1)]
                                                             : fonts[0];
}

int ItemHeight(const TapeItem& item, const Fonts& fonts) {
  switch (item.kind) {
    case TapeItem::Kind::kText:
      // A text line takes the character height of its font; a cut takes no rows.
      return CellOf(fonts, item.font).charHeightDots;
    case TapeItem::Kind::kPicture:
    case TapeItem::Kind::kBarcode:
      return item.picture.Height();
    case TapeItem::Kind::kCut:
      break;
  }
  return 0;
}

void WriteToString(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  try {
    out->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    // No exception may pass through libpng's C frames, so it becomes a libpng error, which jumps
    // back to EncodePng.
    png_error(png, "out of memory");
  }
}

// The output is a string, so there is nothing to flush.
void FlushNothing(png_structp) {}

}  // namespace

const std::vector<std::string>& MonospaceFontPaths() {
  // OpenDefault tries these in this order.
  static const std::vector<std::string> paths = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
  };
  return paths;
}

// The library and the face, with the cell size the face is set to.
struct TapeRenderer::FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int cellWidth = 0;
  int cellHeight = 0;
  int baseline = 0;  // from the top of the cell

  ~FreeType() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  // Scales the face so that one character fills one cell: its advance the
  // cell's width, ascender to descender the cell's height.
  bool SetCell(const FontMetrics& cell) {
    // The last cell size is kept, so the same cell does not rescale the face.
    if (cell.charWidthDots == cellWidth && cell.charHeightDots == cellHeight) return true;
    // The advance of 'M', read in font units, serves as the width of every cell.
    FT_UInt index = FT_Get_Char_Index(face, 'M');
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) return false;
    const double advance = static_cast<double>(face->glyph->advance.x);
    const double units = face->units_per_EM;
    const double tall = static_cast<double>(face->ascender) - face->descender;
    if (advance <= 0 || tall <= 0) return false;
    // Pixels per em are the cell's dots times units per em over the glyph's units: a 12-dot cell
    // with 2048 units and an advance of 1233 gives about 19.93.
    const double xPixels = cell.charWidthDots * units / advance;
    const double yPixels = cell.charHeightDots * units / tall;
    // FreeType takes sizes in 26.6 fixed point, hence the factor of 64; at 72 dpi, points equal
    // pixels.
    if (FT_Set_Char_Size(face, std::lround(xPixels * 64), std::lround(yPixels * 64), 72, 72) != 0) {
      return false;
    }
    cellWidth = cell.charWidthDots;
    cellHeight = cell.charHeightDots;
    // The ascender scaled to pixels, measured down from the top of the cell.
    baseline = static_cast<int>(std::lround(face->ascender * yPixels / units));
    return true;
  }
};

TapeRenderer::TapeRenderer() = default;
TapeRenderer::~TapeRenderer() = default;

// On failure, freeType_ and fontPath_ stay as they were, and ft frees whatever it had opened.
bool TapeRenderer::Open(const std::string& fontPath, std::string& error) {
  auto ft = std::make_unique<FreeType>();
  if (FT_Init_FreeType(&ft->library) != 0) {
    error = "FreeType does not start";
    return false;
  }
  if (FT_New_Face(ft->library, fontPath.c_str(), 0, &ft->face) != 0) {
    error = "cannot read the font " + fontPath;
    return false;
  }
  if (!FT_IS_SCALABLE(ft->face)) {
    error = "the font " + fontPath + " cannot be scaled";
    return false;
  }
  freeType_ = std::move(ft);
  fontPath_ = fontPath;
  return true;
}

bool TapeRenderer::OpenDefault(std::string& chosenPath, std::string& error) {
  for (const std::string& path : MonospaceFontPaths()) {
    std::string why;
    // Each path's own error is dropped; only the generic message below is reported.
    if (Open(path, why)) {
      chosenPath = path;
      return true;
    }
  }
  error = "no monospace font found (install fonts-dejavu-core or fonts-liberation)";
  return false;
}

void TapeRenderer::DrawText(Bitmap& page, int top, const std::string& utf8,
                            const FontMetrics& cell) {
  if (!freeType_ || !freeType_->SetCell(cell)) return;
  FT_Face face = freeType_->face;
  int column = 0;
  for (const char32_t point : CodePoints(utf8)) {
    // Every code point takes one cell, even when its glyph is skipped, and drawing stops at the
    // page's right edge.
    const int left = column++ * cell.charWidthDots;
    if (left >= page.Width()) break;
    if (point == U' ') continue;
    // A character with no glyph leaves its cell blank.
    if (FT_Load_Char(face, point, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
    const FT_Bitmap& glyph = face->glyph->bitmap;
    if (glyph.pixel_mode != FT_PIXEL_MODE_MONO) continue;
    const int x0 = left + face->glyph->bitmap_left;
    // bitmap_top is the glyph's height above the baseline, so this is the glyph's top row on the
    // page.
    const int y0 = top + freeType_->baseline - face->glyph->bitmap_top;
    for (unsigned row = 0; row < glyph.rows; ++row) {
      const unsigned char* bits = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
      for (unsigned x = 0; x < glyph.width; ++x) {
        // A glyph that reaches out of its cell is cut at the cell's edges.
        const int px = x0 + static_cast<int>(x);
        const int py = y0 + static_cast<int>(row);
        if (px < left || px >= left + cell.charWidthDots || py < top ||
            py >= top + cell.charHeightDots) {
          continue;
        }
        // A mono bitmap packs eight pixels into each byte, with the most significant bit first.
        if ((bits[x / 8] & (0x80u >> (x % 8))) != 0) page.Set(px, py);
      }
    }
  }
}

Bitmap TapeRenderer::Render(const std::vector<TapeItem>& document, const Fonts& fonts) {
  int height = 0;
  for (const TapeItem& item : document)
    height = std::min(kMaxPictureRows, height + ItemHeight(item, fonts));
  // The page is as wide as the paper of the first font.
  Bitmap page(fonts[0].paperWidthDots, height);
  int top = 0;
  for (const TapeItem& item : document) {
    // Items below the row cap are not drawn.
    if (top >= height) break;
    switch (item.kind) {
      case TapeItem::Kind::kText:
        DrawText(page, top, item.text, CellOf(fonts, item.font));
        break;
      case TapeItem::Kind::kPicture:
      case TapeItem::Kind::kBarcode:
        page.Draw(item.picture, item.x, top);
        break;
      case TapeItem::Kind::kCut:
        break;
    }
    top += ItemHeight(item, fonts);
  }
  return page;
}

void TearOff(Bitmap& picture) {
  constexpr int kGap = 16;
  constexpr int kTooth = 12;  // the edge's teeth: as wide as high
  // A picture with no width gets an edge 576 dots wide.
  const int width = picture.Width() > 0 ? picture.Width() : 576;
  Bitmap edge(width, kGap + kTooth + 1);
  for (int x = 0; x < width; ++x) {
    const int phase = x % (2 * kTooth);
    // A triangle wave 24 columns long: x 5 gives depth 5 and x 18 gives depth 6. The rows from the
    // tooth's depth down to the bottom are black, under a 16-row blank gap.
    const int depth = phase < kTooth ? phase : 2 * kTooth - phase;
    for (int y = kGap + depth; y <= kGap + kTooth; ++y)
      edge.Set(x, y);
  }
  if (picture.Empty()) {
    // An empty picture becomes the edge alone.
    picture = std::move(edge);
  } else {
    picture.Append(edge);
  }
}

// libpng reports errors by a long jump back here; no object with a
// destructor lives in this frame between setjmp and the end.
bool EncodePng(const Bitmap& picture, std::string& png) {
  png.clear();
  // An empty picture gives false and an empty string.
  if (picture.Empty()) return false;
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (write == nullptr) return false;
  png_infop info = png_create_info_struct(write);
  if (info == nullptr) {
    png_destroy_write_struct(&write, nullptr);
    return false;
  }
  // Every libpng error lands here: the structs are freed and the partial output is dropped.
  if (setjmp(png_jmpbuf(write)) != 0) {
    png_destroy_write_struct(&write, &info);
    png.clear();
    return false;
  }
  png_set_write_fn(write, &png, WriteToString, FlushNothing);
  // One bit per pixel, grey, no interlacing.
  png_set_IHDR(write, info, static_cast<png_uint_32>(picture.Width()),
               static_cast<png_uint_32>(picture.Height()), 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(write, info, kDotsPerMetre, kDotsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(write, info);
  // A set bit is a black dot here; in a one-bit grey PNG 0 is black.
  png_set_invert_mono(write);
  for (int y = 0; y < picture.Height(); ++y)
    png_write_row(write, picture.Row(y));
  png_write_end(write, nullptr);
  png_destroy_write_struct(&write, &info);
  return true;
}

}  // namespace tessan::emu
