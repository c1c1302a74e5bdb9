// What the printer holds for printing later: graphics lines loaded ahead of
// the command that prints them (4E into either buffer; 4D prints the
// graphics-512 buffer, C3 the picture buffer that logos live in), the data
// blocks a QR code is made of (DD, printed by DE) and the header lines that
// 52 prints at the top of the next document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessan::emu {

inline constexpr int kGraphicsLines = 1200;
inline constexpr int kGraphicsLineBytes = 64;  // 512 dots
inline constexpr int kGraphicsLineDots = kGraphicsLineBytes * 8;
inline constexpr size_t kDataBlockCount = 128;
inline constexpr size_t kDataBlockBytes = 64;

// The buffer byte of 4E.
namespace graphicsBuffers {
inline constexpr uint8_t kPictures = 0;     // printed by C3 (logos), lines 1..1200
inline constexpr uint8_t kGraphics512 = 1;  // printed by 4D, lines 0..1199
}  // namespace graphicsBuffers

struct PrintMemory {
  // Per buffer, kGraphicsLines lines of kGraphicsLineBytes bytes as loaded:
  // eight dots side by side per byte, the least significant bit leftmost.
  std::array<std::vector<uint8_t>, 2> graphics{
      std::vector<uint8_t>(static_cast<size_t>(kGraphicsLines) * kGraphicsLineBytes, 0),
      std::vector<uint8_t>(static_cast<size_t>(kGraphicsLines) * kGraphicsLineBytes, 0)};
  // Data blocks by number; a block never loaded is empty.
  std::array<std::string, kDataBlockCount> dataBlocks;
  // The header (cliché), UTF-8, one entry per line: the same organisation
  // as the registration that the fiscal documents print.
  std::vector<std::string> header{"ООО \"ТЕССАН-ТЕСТ\"", "г. Москва, ул. Тестовая, 1"};
};

}  // namespace tessan::emu
