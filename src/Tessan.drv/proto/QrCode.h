// What a QR code holds: the bytes of byte-mode data of each of its 40
// versions at each correction level, and the most of any data. A document's check refuses data that
// no version holds at the level asked for; printing picks the smallest
// version that holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessan {

inline constexpr int kQrVersions = 40;
// The most a QR code's data may be in any form (the printer's limit too).
inline constexpr size_t kQrMaxData = 7089;

// Bytes of byte-mode data a QR code of each version holds, by correction
// level (7, 15, 25, 30 %).
inline constexpr std::array<std::array<uint16_t, kQrVersions>, 4> kQrCapacity = {{
    {17,   32,   53,   78,   106,  134,  154,  192,  230,  271,  321,  367,  425,  458,
     520,  586,  644,  718,  792,  858,  929,  1003, 1091, 1171, 1273, 1367, 1465, 1528,
     1628, 1732, 1840, 1952, 2068, 2188, 2303, 2431, 2563, 2699, 2809, 2953},
    {14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,  362,
     412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125, 1190,
     1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331},
    {11,  20,  32,   46,   60,   74,   86,   108,  130,  151,  177,  203, 241, 258,
     292, 322, 364,  394,  442,  482,  509,  565,  611,  661,  715,  751, 805, 868,
     908, 982, 1030, 1112, 1168, 1228, 1283, 1351, 1423, 1499, 1579, 1663},
    {7,   14,  24,  34,  44,  58,  64,  84,   98,   119,  137,  155, 177, 194,
     220, 250, 280, 310, 338, 382, 403, 439,  461,  511,  535,  593, 625, 658,
     698, 742, 790, 842, 898, 958, 983, 1051, 1093, 1139, 1219, 1273},
}};

// The most a QR code holds at the level (0..3: 7, 15, 25, 30 %) of data
// like this: digits only pack tightest, then the alphanumeric set (digits,
// capital letters, blank and $%*+-./:), then any bytes.
inline size_t QrCapacity(std::string_view data, int32_t level) {
  static constexpr std::array<size_t, 4> kNumeric = {7089, 5596, 3993, 3057};
  static constexpr std::array<size_t, 4> kAlphanumeric = {4296, 3391, 2420, 1852};
  constexpr std::string_view kAlphanumericSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
  const auto at = static_cast<size_t>(level);
  if (data.find_first_not_of("0123456789") == std::string_view::npos) return kNumeric[at];
  if (data.find_first_not_of(kAlphanumericSet) == std::string_view::npos) return kAlphanumeric[at];
  return kQrCapacity[at][kQrVersions - 1];
}

// The smallest version that holds `bytes` at the level; 0 when none does.
inline int QrVersionFor(size_t bytes, int32_t level) {
  const auto& capacity = kQrCapacity[static_cast<size_t>(level)];
  for (size_t v = 0; v < capacity.size(); ++v) {
    if (capacity[v] >= bytes) return static_cast<int>(v) + 1;
  }
  return 0;
}

}  // namespace tessan
