// Fuzz target for the traffic log's packet decoder: random frames through
// both frame decoders, and random formats in the format language applied to
// random data. Nothing may crash or read outside the data, and a decoded
// frame stays printable UTF-8 without zero bytes, whatever the printer sent.
//
// Input: byte 0 chooses the mode; in format mode byte 1 is the length of the
// format text that follows, the rest is the data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Tessan.drv/decoder/FieldFormat.h"
#include "Tessan.drv/decoder/PacketDecoder.h"
#include "Tessan.drv/decoder/TlvRendering.h"
#include "base/Encoding.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "decoder_fuzz: %s\n", what);
    std::abort();
  }
}

void CheckFrameText(const std::string& text) {
  Require(text.rfind("CMD", 0) == 0 || text.rfind("ANS", 0) == 0, "no prefix");
  Require(text.find('\0') == std::string::npos, "zero byte in a log line");
  Require(tessan::IsValidUtf8(text), "not UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const bool verbose = (control & 1) != 0;
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;

  if ((control & 2) == 0) {
    // A frame as the link logs it: as received, or wrapped in a well-formed
    // frame so that the decoding goes past the frame checks.
    std::vector<uint8_t> frame;
    if ((control & 4) != 0) {
      frame.assign(rest, rest + restSize);
    } else {
      const size_t body = restSize < 255 ? restSize : 255;
      frame.push_back(0x02);
      frame.push_back(static_cast<uint8_t>(body));
      uint8_t lrc = static_cast<uint8_t>(body);
      for (size_t i = 0; i < body; ++i) {
        frame.push_back(rest[i]);
        lrc ^= rest[i];
      }
      frame.push_back(lrc);
    }
    CheckFrameText(tessan::DecodeRequestFrame(frame, verbose));
    CheckFrameText(tessan::DecodeAnswerFrame(frame, verbose));
    return 0;
  }

  if (restSize < 1) return 0;
  const size_t formatSize = rest[0] < restSize - 1 ? rest[0] : restSize - 1;
  const std::string_view format(reinterpret_cast<const char*>(rest + 1), formatSize);
  const tessan::ByteSpan bytes(rest + 1 + formatSize, restSize - 1 - formatSize);
  // The command code picks the command-specific renderings of "." fields.
  static constexpr uint32_t kCommands[] = {0x10, 0x8D, 0xFF01, 0xFF09, 0xFF46, 0x11, 0x00};
  const uint32_t command = kCommands[(control >> 2) % 7];
  (void)tessan::ApplyFormat(format, bytes, verbose, command);
  (void)tessan::ParseFormat(format);
  (void)tessan::ShortNameOf(format);
  (void)tessan::RenderTlv(bytes, verbose);
  return 0;
}
