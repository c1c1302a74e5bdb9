// What zbar reads in a one-bit picture, framed by a quiet zone of white
// dots. Header-only for the native test programs that link zbar.
#pragma once

#include <zbar.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessan::test {

// `dot(x, y)` says whether the dot at column x, row y is black.
template <typename Dot>
std::string ZbarRead(int width, int height, int quiet, Dot dot) {
  using namespace zbar;  // NOLINT(google-build-using-namespace): its C API lives there in C++
  const int w = width + 2 * quiet;
  const int h = height + 2 * quiet;
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (dot(x, y)) grey[static_cast<size_t>(y + quiet) * w + x + quiet] = 0;
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* image = zbar_image_create();
  zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(image, static_cast<unsigned>(w), static_cast<unsigned>(h));
  zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  std::string text;
  if (zbar_scan_image(scanner, image) > 0) {
    text = zbar_symbol_get_data(zbar_image_first_symbol(image));
  }
  zbar_image_destroy(image);
  zbar_image_scanner_destroy(scanner);
  return text;
}

}  // namespace tessan::test
