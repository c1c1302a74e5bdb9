/*
 * Turns each frame event from the link into lines of the device's log. Frame picks the writer by
 * framing: OldFrame puts the decoded body and the raw bytes on one line, and AltFrame writes the
 * bytes and the decoded body as separate lines tagged with the frame's sequence number. Decoding
 * is skipped below the serial level, except that a failed alternative answer still has its bytes
 * written as a warning. Handshake bytes and trash are written at the physical level.
 */
#include "Tessan.drv/decoder/FrameLog.h"

#include "Tessan.drv/decoder/FieldValues.h"
#include "Tessan.drv/decoder/PacketDecoder.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"

namespace tessan {

void TFrameLog::Frame(const FrameEvent& event) {
  if (event.alternative) {
    AltFrame(event);
  } else {
    OldFrame(event);
  }
}

void TFrameLog::OldFrame(const FrameEvent& event) {
  const int level = log_.Level();
  // Returning before any decoding means a quiet log pays nothing for frames.
  if (level < kLogSerial) return;
  const bool verbose = level >= kLogTalk;
  const bool answer = event.side == FrameSide::kReceived;
  std::string text;
  // A frame with a bad checksum is not decoded; the fault text stands in for the body.
  if (event.verdict == FrameVerdict::kBadChecksum) {
    text = FrameFaultText(answer, OldFrameFault::kBadLrc);
  } else {
    text = answer ? DecodeAnswerBody(event.body, verbose) : DecodeRequestBody(event.body, verbose);
  }
  // The raw bytes are spaced only from the physical level up; below it HexBytes runs them
  // together.
  log_.Write(kLogSerial, std::string(answer ? "Recv " : "Send ") + text +
                             (answer ? " <= " : " => ") + HexBytes(event.raw, level >= kLogPhysic));
}

namespace {

// "Send(7) <= 8F 05 ..." and the like: put together by hand, since a decoded
// answer runs to kilobytes, which printf-style formatting copies slowly.
std::string Numbered(const char* side, uint16_t sequence, const char* arrow,
                     const std::string& text) {
  std::string line;
  // Sixteen covers "Recv", parentheses, a five-digit sequence and a four-character arrow.
  line.reserve(16 + text.size());
  line += side;
  line += '(';
  line += std::to_string(sequence);
  line += ')';
  line += arrow;
  line += text;
  return line;
}

}  // namespace

void TFrameLog::AltFrame(const FrameEvent& event) {
  const int level = log_.Level();
  // A failed frame gets past this test at any level, so that the warning below is still written.
  if (level < kLogSerial && event.verdict == FrameVerdict::kOk) return;
  const bool verbose = level >= kLogTalk;
  if (event.side == FrameSide::kSent) {
    log_.Write(kLogSerial, Numbered("Send", event.sequence, " <= ", HexBytes(event.raw)));
    log_.Write(kLogSerial,
               Numbered("Send", event.sequence, " ", DecodeRequestBody(event.body, verbose)));
    return;
  }
  const bool ok = event.verdict == FrameVerdict::kOk;
  log_.Write(ok ? kLogSerial : kLogWarning,
             Numbered("Recv", event.sequence, " => ", HexBytes(event.raw)));
  // Only an answer that passed is decoded; a failed one leaves just its bytes line.
  if (ok && level >= kLogSerial) {
    log_.Write(kLogSerial,
               Numbered("Recv", event.sequence, " ", DecodeAnswerBody(event.body, verbose)));
  }
}

void TFrameLog::HandshakeByte(FrameSide side, uint8_t byte) {
  // The handshakes of the link's start-up reach the log at every level:
  // while the device starts, the log takes lines up to level 5.
  if (!log_.Takes(kLogPhysic)) return;
  const bool sent = side == FrameSide::kSent;
  log_.Write(kLogPhysic, (sent ? "Send " : "Recv ") + ByteName(byte) + (sent ? " => " : " <= ") +
                             HexU(byte, 2));
}

// Thrown-away bytes are logged spaced, at the physical level.
void TFrameLog::Trash(ByteSpan bytes) {
  log_.Write(kLogPhysic, "Recv trash <= " + HexBytes(bytes));
}

}  // namespace tessan
