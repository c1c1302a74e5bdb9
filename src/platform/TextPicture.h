// Text drawn as dots: the lines printed beside a barcode become part of one
// picture with it. Windows draws them with GDI in "Courier New"; elsewhere
// FreeType draws them in Liberation Mono, which has Courier New's metrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessan::platform {

// One byte per dot (1 black), row by row from the top.
struct DotPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;

  DotPicture() = default;
  DotPicture(int w, int h)
      : width(w), height(h), dots(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  uint8_t& At(int x, int y) {
    return dots[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  uint8_t At(int x, int y) const {
    return dots[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Draws the UTF-8 lines one under another in the monospace font, each line
// `lineHeight` dots high, into a picture `width` dots wide (text past the
// right edge is cut). False with a reason when the font cannot be used.
bool DrawTextLines(const std::vector<std::string>& utf8Lines, int width, int lineHeight,
                   DotPicture& picture, std::string& error);

// Which font DrawTextLines uses: on Windows the face name "Courier New";
// elsewhere the font file named by the environment variable
// TESSAN_MONO_FONT, else the first of Debian's Liberation Mono files
// (fonts-liberation2, fonts-liberation) that exists.
std::string MonospaceFont();

}  // namespace tessan::platform
