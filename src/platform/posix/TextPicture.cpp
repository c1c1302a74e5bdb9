/*
 * Renders lines of UTF-8 text as one-bit dots using FreeType and a monospace font. DrawTextLines
 * sizes the picture to lineHeight rows per line, loads the font named by MonospaceFont and scales
 * it to the line height. DrawLine then places each character's glyph left to right along the
 * line's baseline, and DrawGlyph turns the glyph's grey bitmap into dots, clipped to that line's
 * band and the picture width. The unique_ptr deleters release the face and the library on every
 * return path after loading.
 */
#include "platform/TextPicture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/Encoding.h"

namespace tessan::platform {
namespace {

// These fonts are tried in order; the first one present is used.
constexpr const char* kDebianFonts[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
};

struct LibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// A path counts as present if it can be opened for reading.
bool Exists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

// Sets the dots of the glyph just rendered, its pen at penX on the
// baseline, that fall within the rows [top, bottom) and the picture.
void DrawGlyph(const FT_GlyphSlotRec& glyph, int penX, int baseline, int top, int bottom,
               DotPicture& picture) {
  const FT_Bitmap& bitmap = glyph.bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    // bitmap_top is the distance from the baseline up to the glyph's top row. With baseline 20 and
    // bitmap_top 15, row 0 lands at y = 5.
    const int y = baseline - glyph.bitmap_top + static_cast<int>(row);
    // Rows outside this line's band are dropped, so a tall glyph never marks the neighbouring
    // line.
    if (y < top || y >= bottom) continue;
    for (unsigned col = 0; col < bitmap.width; ++col) {
      const int x = penX + glyph.bitmap_left + static_cast<int>(col);
      if (x < 0 || x >= picture.width) continue;
      // pitch is the number of bytes per bitmap row. Grey levels of 128 and above become a dot;
      // fainter ones are left blank.
      if (bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col] >= 128) {
        picture.At(x, y) = 1;
      }
    }
  }
}

// One line of text in the rows from top on, as far as the picture's width.
void DrawLine(FT_Face face, const std::string& utf8, int top, int lineHeight, int ascender,
              DotPicture& picture) {
  const int baseline = top + ascender;
  int penX = 0;
  // Characters FreeType cannot load are skipped and do not move the pen.
  for (char16_t c : Utf8ToUtf16(utf8)) {
    if (penX >= picture.width) break;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    DrawGlyph(*face->glyph, penX, baseline, top, top + lineHeight, picture);
    // advance.x is in 26.6 fixed point, so shifting right by 6 gives whole pixels.
    penX += static_cast<int>(face->glyph->advance.x >> 6);
  }
}

}  // namespace

std::string MonospaceFont() {
  // A non-empty TESSAN_MONO_FONT overrides the built-in list.
  if (const char* env = std::getenv("TESSAN_MONO_FONT"); env != nullptr && *env != '\0') {
    return env;
  }
  for (const char* path : kDebianFonts) {
    if (Exists(path)) return path;
  }
  // If no listed font exists, the second path is still returned, so the later load failure names a
  // concrete file.
  return kDebianFonts[1];
}

bool DrawTextLines(const std::vector<std::string>& utf8Lines, int width, int lineHeight,
                   DotPicture& picture, std::string& error) {
  // The picture is sized and blanked before any check. Empty input or a non-positive size gives an
  // empty or blank picture and returns true without touching FreeType.
  picture = DotPicture(width, lineHeight * static_cast<int>(utf8Lines.size()));
  if (utf8Lines.empty() || width <= 0 || lineHeight <= 0) return true;
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    error = "FreeType cannot be initialised";
    return false;
  }
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
  const std::string path = MonospaceFont();
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), path.c_str(), 0, &rawFace) != 0) {
    error = "Unable to load font " + path;
    return false;
  }
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
  // The em square is a little smaller than the line, leaving room for
  // descenders within it.
  FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(lineHeight * 5 / 6));
  // The ascender, in pixels, is the drop from a line's top to its baseline. For lineHeight 24 the
  // pixel size is 24 * 5 / 6 = 20.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);

  for (size_t line = 0; line < utf8Lines.size(); ++line) {
    DrawLine(face.get(), utf8Lines[line], static_cast<int>(line) * lineHeight, lineHeight, ascender,
             picture);
  }
  return true;
}

}  // namespace tessan::platform
