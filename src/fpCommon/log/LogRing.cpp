/*
 * Implements the byte ring declared alongside. Put copies record parts in wrapping chunks and
 * moves the record end only once a record is complete, and AbandonRecord either rolls back or
 * seals a cut record.
 */
#include "fpCommon/log/LogRing.h"

#include <algorithm>
#include <cstring>

#include "base/Errors.h"

namespace tessan {
namespace {

constexpr const char* kSource = "uQueuedWriteFile";

}  // namespace

// At least two bytes, since one slot always stays empty: a size of 1 would leave no room at all.
TLogRing::TLogRing(size_t size) : ring_(std::max<size_t>(size, 2)) {}

size_t TLogRing::Put(std::span<const std::string_view> parts, size_t skip) {
  size_t copied = 0;
  size_t room = Free();
  bool whole = true;
  for (const std::string_view part : parts) {
    if (skip >= part.size()) {
      skip -= part.size();
      continue;
    }
    const std::string_view rest = part.substr(skip);
    skip = 0;
    const size_t n = std::min(rest.size(), room);
    for (size_t done = 0; done < n;) {
      // The write position wraps: with a ring of 8 and written_ at 6, a 5-byte part goes in as 2
      // bytes at 6 and then 3 at 0.
      const size_t at = static_cast<size_t>(written_ % ring_.size());
      const size_t chunk = std::min(n - done, ring_.size() - at);
      std::memcpy(ring_.data() + at, rest.data() + done, chunk);
      written_ += chunk;
      done += chunk;
    }
    copied += n;
    room -= n;
    if (n < rest.size()) {
      whole = false;
      break;
    }
  }
  if (whole) recordEnd_ = written_;
  // Tested here rather than through Check, whose text would be built for
  // every line.
  if (Used() >= ring_.size()) throw TAssertion("ring positions out of order", kSource);
  return copied;
}

void TLogRing::AbandonRecord() {
  // If the reader has not passed the last record end, all the cut bytes are still queued and can
  // be dropped; otherwise some are already out, so the partial record is sealed.
  if (read_ <= recordEnd_) {
    written_ = recordEnd_;
  } else {
    recordEnd_ = written_;
  }
}

std::string_view TLogRing::Contiguous(size_t limit) const {
  const size_t at = static_cast<size_t>(read_ % ring_.size());
  return {ring_.data() + at, std::min({limit, Used(), ring_.size() - at})};
}

void TLogRing::Consume(size_t count) {
  if (count > Used()) throw TAssertion("ring read beyond the queued bytes", kSource);
  read_ += count;
}

}  // namespace tessan
