// Where the platform layer tells what it does: the serial port's system
// calls and its failures. The device's log implements this, so that the
// platform, the lowest floor above the base, knows nothing of the log.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessan::platform {

// The levels the platform writes at; the log's levels of the same meaning
// have the same numbers.
inline constexpr int32_t kTraceWarning = -2;     // failures, always written
inline constexpr int32_t kTraceDevice = 2;       // what a transport does (connecting)
inline constexpr int32_t kTraceSystemCalls = 6;  // every system call of the serial port

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // The highest level written; lines above it are not even formatted.
  virtual int32_t Level() const = 0;
  virtual void Write(int32_t level, std::string_view text) = 0;
};

}  // namespace tessan::platform
