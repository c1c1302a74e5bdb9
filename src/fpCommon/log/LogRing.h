// The bytes a log writer has queued and not yet written out: a ring of fixed
// size that callers fill and the writer's thread drains, holding at most
// size - 1 bytes. It also knows where the last whole record (one line)
// ends, so that the writer can stop there: a file is rotated only between
// two lines, never inside one.
//
// Positions are counted in bytes since the start and only grow; the place
// in the ring is the count modulo the size. Not thread-safe: the writer
// guards it with its buffer lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tessan {

class TLogRing {
 public:
  explicit TLogRing(size_t size);

  size_t Size() const { return ring_.size(); }
  size_t Used() const { return static_cast<size_t>(written_ - read_); }
  size_t Free() const { return ring_.size() - 1 - Used(); }
  // Queued bytes up to the end of the last whole record.
  size_t WholeUsed() const {
    return recordEnd_ > read_ ? static_cast<size_t>(recordEnd_ - read_) : 0;
  }

  // Copies as much of the record's parts as fits, starting `skip` bytes
  // into them (the bytes an earlier call already copied). Returns the bytes
  // copied. When the record's last byte is in, the record counts as whole.
  size_t Put(std::span<const std::string_view> parts, size_t skip);

  // Gives up a record only partly put: its bytes are taken back while none
  // of them has been taken out, else the record ends where it was cut.
  void AbandonRecord();

  // The queued bytes that lie in one piece from the read position, at most
  // limit of them.
  std::string_view Contiguous(size_t limit) const;
  // Takes count written-out bytes off the front.
  void Consume(size_t count);

 private:
  std::vector<char> ring_;
  uint64_t read_ = 0;
  uint64_t written_ = 0;
  uint64_t recordEnd_ = 0;
};

}  // namespace tessan
