// Traffic trace: one line per chunk of bytes read or written, and one per
// connection event, each with the wall-clock time, e.g.
//   2025-03-14 12:00:00.123 tcp in  02 05 11 1E 00 00 00 0A
//   2025-03-14 12:00:00.124 tcp out 06
//   2025-03-14 12:00:00.124 tcp -- connected
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "platform/Clock.h"

namespace tessan::emu {

class Trace {
 public:
  // Writes nowhere when out is null.
  Trace(platform::Clock& clock, std::ostream* out) : clock_(clock), out_(out) {}

  void In(std::string_view channel, const uint8_t* data, size_t size);
  void Out(std::string_view channel, const uint8_t* data, size_t size);
  void Event(std::string_view channel, std::string_view text);

 private:
  void Line(std::string_view channel, std::string_view direction, std::string_view text);

  platform::Clock& clock_;
  std::ostream* out_;
};

}  // namespace tessan::emu
