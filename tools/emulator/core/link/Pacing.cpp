#include "core/link/Pacing.h"

#include <algorithm>
#include <cmath>

namespace tessan::emu {
namespace {

constexpr int64_t kBitsPerByte = 10;
constexpr int64_t kNsPerSecond = 1000000000;
// Nanoseconds of (one bit x baud): a byte takes kByteNsTimesBaud / baud ns.
constexpr int64_t kByteNsTimesBaud = kBitsPerByte * kNsPerSecond;

}  // namespace

LinePace::LinePace(long baud) : baud_(std::max(baud, 0L)) {}

int64_t LinePace::SlotNs(int64_t startNs, uint64_t index) const {
  if (!Paced()) return startNs;
  // (index + 1) x 10^10 / baud, rounded up, in two parts so that neither
  // product leaves 64 bits: the whole nanoseconds of a byte, then what the
  // division leaves over, spread over the bytes.
  const auto baud = static_cast<uint64_t>(baud_);
  const uint64_t bytes = index + 1;
  const uint64_t whole = kByteNsTimesBaud / baud;
  const uint64_t over = kByteNsTimesBaud % baud;
  const uint64_t extra = (bytes * over + baud - 1) / baud;
  return startNs + static_cast<int64_t>(bytes * whole + extra);
}

uint64_t LinePace::CrossedBy(int64_t startNs, int64_t nowNs) const {
  if (nowNs <= startNs) return 0;
  const auto elapsed = static_cast<uint64_t>(nowNs - startNs);
  if (!Paced()) return UINT64_MAX;
  // elapsed x baud / 10^10, again in two parts.
  const auto baud = static_cast<uint64_t>(baud_);
  const uint64_t seconds = elapsed / kByteNsTimesBaud;
  const uint64_t rest = elapsed % kByteNsTimesBaud;
  return seconds * baud + rest * baud / kByteNsTimesBaud;
}

size_t PacedRun::DueBy(int64_t nowNs) const {
  const uint64_t crossed = std::min<uint64_t>(pace_.CrossedBy(startNs_, nowNs), size_);
  return crossed > passed_ ? static_cast<size_t>(crossed - passed_) : 0;
}

uint64_t BytesPerSecond(uint64_t bytes, uint64_t ns) {
  if (ns == 0) return 0;
  return static_cast<uint64_t>(
      std::llround(static_cast<double>(bytes) * kNsPerSecond / static_cast<double>(ns)));
}

uint64_t PpmOfBaud(uint64_t bytes, uint64_t ns, long baud) {
  if (ns == 0 || baud <= 0) return 0;
  const double rate = static_cast<double>(bytes) * kNsPerSecond / static_cast<double>(ns);
  const double allowed = static_cast<double>(baud) / kBitsPerByte;
  return static_cast<uint64_t>(std::llround(rate / allowed * 1000000.0));
}

}  // namespace tessan::emu
