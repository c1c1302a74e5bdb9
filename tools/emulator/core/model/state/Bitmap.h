// A picture of dots as the print head puts them on paper: black or white,
// row by row. Graphics, logos and barcodes are kept on the tape in this form,
// and a whole document is composed into one before it becomes a PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessan::emu {

class Bitmap {
 public:
  Bitmap() = default;
  // All white; negative sizes count as 0.
  Bitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Bytes per row: eight dots per byte, the most significant bit leftmost.
  size_t RowBytes() const { return (static_cast<size_t>(width_) + 7) / 8; }
  const uint8_t* Row(int y) const { return bits_.data() + static_cast<size_t>(y) * RowBytes(); }
  size_t SizeBytes() const { return bits_.size(); }

  // Dots outside the picture are white and setting them does nothing, so
  // that whatever is drawn is clipped at the edges.
  bool At(int x, int y) const;
  void Set(int x, int y, bool black = true);
  // Copies `from` with its top left corner at (x, y), black dots only.
  void Draw(const Bitmap& from, int x, int y);
  // Rows of `from` below the rows of this one; widths must match.
  void Append(const Bitmap& from);

  // Leftmost and rightmost columns that hold a black dot; none when blank.
  std::optional<std::pair<int, int>> InkColumns() const;

  bool operator==(const Bitmap&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> bits_;
};

}  // namespace tessan::emu
