/*
 * Writes one timestamped line per chunk of traffic or connection event to the stream, and nothing
 * when the stream is null. The direction field is padded, "in " beside "out", so that the hex
 * dumps line up.
 */
#include "core/link/Trace.h"

#include "base/Text.h"

namespace tessan::emu {

void Trace::Line(std::string_view channel, std::string_view direction, std::string_view text) {
  if (out_ == nullptr) return;
  *out_ << FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", clock_.Now()) << ' ' << channel << ' '
        << direction << ' ' << text << std::endl;
}

void Trace::In(std::string_view channel, const uint8_t* data, size_t size) {
  Line(channel, "in ", HexDump(std::string_view(reinterpret_cast<const char*>(data), size)));
}

void Trace::Out(std::string_view channel, const uint8_t* data, size_t size) {
  Line(channel, "out", HexDump(std::string_view(reinterpret_cast<const char*>(data), size)));
}

void Trace::Event(std::string_view channel, std::string_view text) {
  // Events get "--" where traffic gets its direction.
  Line(channel, "--", text);
}

}  // namespace tessan::emu
