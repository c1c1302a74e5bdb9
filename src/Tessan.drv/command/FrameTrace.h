// What the link tells of the frames and handshake bytes it sends and
// receives. The link calls the port once per frame, after it has taken the
// frame apart and judged it; the packet decoder implements the port and is
// the one place that decodes frames and writes them to the log. Neither
// knows the other: both know only this port.
#pragma once

#include <cstdint>

#include "Tessan.drv/command/FrameBytes.h"

namespace tessan {

enum class FrameSide : uint8_t { kSent, kReceived };

// What the link made of a received frame.
enum class FrameVerdict : uint8_t {
  kOk,           // well-formed, and the answer to the command under way
  kBadChecksum,  // its LRC or CRC is wrong
  kBroken,       // it broke off, or its bytes are not a frame
  kOther,        // well-formed, but the answer to another command or exchange
};

struct FrameEvent {
  FrameSide side = FrameSide::kSent;
  bool alternative = false;  // the framing: old (STX, LEN, LRC) or alternative (0x8F, CRC-16)
  uint16_t sequence = 0;     // alternative: the exchange's number, as the link now holds it
  // The command bytes and what follows them: the password and parameters of
  // a request, the error code and data of an answer.
  ByteSpan body;
  ByteSpan raw;  // the frame's bytes on the wire
  FrameVerdict verdict = FrameVerdict::kOk;
};

class FrameTrace {
 public:
  virtual ~FrameTrace() = default;
  virtual void Frame(const FrameEvent& event) = 0;
  // One handshake byte of the old framing (ENQ, ACK, NAK, or what came
  // instead of one).
  virtual void HandshakeByte(FrameSide side, uint8_t byte) = 0;
  // Bytes read and thrown away because the line would not fall silent.
  virtual void Trash(ByteSpan bytes) = 0;
};

// A port that tells nobody (links built without a log of their frames).
class SilentFrameTrace final : public FrameTrace {
 public:
  void Frame(const FrameEvent&) override {}
  void HandshakeByte(FrameSide, uint8_t) override {}
  void Trash(ByteSpan) override {}
};

}  // namespace tessan
