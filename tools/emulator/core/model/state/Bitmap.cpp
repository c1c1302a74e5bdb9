/*
 * Holds a black-and-white picture as packed rows: eight dots per byte, the leftmost dot in the top
 * bit, and each row padded to whole bytes. At and Set ignore points outside the picture, which
 * Draw relies on to clip. Append grows the picture downward by copying row bytes.
 */
#include "core/model/state/Bitmap.h"

#include <algorithm>

namespace tessan::emu {

// Zero bytes mean white. For example, width 10 and height 3 give 2 bytes per row and 6 bytes in
// all.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      bits_(RowBytes() * static_cast<size_t>(height_), 0) {}

bool Bitmap::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  // Dot x is in byte x/8 under mask 0x80 >> x%8; for x = 10 that is byte 1, mask 0x20.
  return (Row(y)[x / 8] & (0x80u >> (x % 8))) != 0;
}

void Bitmap::Set(int x, int y, bool black) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& byte = bits_[static_cast<size_t>(y) * RowBytes() + static_cast<size_t>(x / 8)];
  const auto mask = static_cast<uint8_t>(0x80u >> (x % 8));
  byte = black ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

void Bitmap::Draw(const Bitmap& from, int x, int y) {
  // Only the part that lands inside this picture is walked.
  const int firstRow = std::max(0, -y);
  // For a picture 100 rows high, y = 90 and a source 20 rows high, lastRow is min(20, 10) = 10, so
  // only the source's first ten rows are walked.
  const int lastRow = std::min(from.height_, height_ - y);
  const int firstColumn = std::max(0, -x);
  const int lastColumn = std::min(from.width_, width_ - x);
  for (int row = firstRow; row < lastRow; ++row) {
    for (int column = firstColumn; column < lastColumn; ++column) {
      if (from.At(column, row)) Set(x + column, y + row);
    }
  }
}

void Bitmap::Append(const Bitmap& from) {
  if (from.width_ != width_) return;
  // A plain byte copy is correct because equal widths mean equal row padding. A width mismatch
  // leaves this picture unchanged.
  bits_.insert(bits_.end(), from.bits_.begin(), from.bits_.end());
  height_ += from.height_;
}

std::optional<std::pair<int, int>> Bitmap::InkColumns() const {
  int left = width_;
  int right = -1;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (!At(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // right stays -1 only when no dot is black.
  if (right < 0) return std::nullopt;
  return std::make_pair(left, right);
}

}  // namespace tessan::emu
