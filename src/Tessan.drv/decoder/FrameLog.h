// The traffic log: every frame and handshake byte the link tells of, decoded
// into the device's log at the traffic levels. This is the one place that
// decodes frames for the log.
//
// Old framing: "Send <request> => <bytes>" and "Recv <answer> <= <bytes>" at
// level 3 (the bytes spaced from level 4, the fields verbose from level 5),
// single handshake bytes and thrown-away trash at level 4. Alternative
// framing: "Send(n) <= <bytes>" and "Send(n) <request>", "Recv(n) => <bytes>"
// and "Recv(n) <answer>" at level 3; an answer that failed shows its bytes
// as a warning.
#pragma once

#include "Tessan.drv/command/FrameTrace.h"

namespace tessan {

class TLog;

class TFrameLog final : public FrameTrace {
 public:
  explicit TFrameLog(TLog& log) : log_(log) {}

  void Frame(const FrameEvent& event) override;
  void HandshakeByte(FrameSide side, uint8_t byte) override;
  void Trash(ByteSpan bytes) override;

 private:
  void OldFrame(const FrameEvent& event);
  void AltFrame(const FrameEvent& event);

  TLog& log_;
};

}  // namespace tessan
