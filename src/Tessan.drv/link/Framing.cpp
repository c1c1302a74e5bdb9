/*
 * Gives every framing the same three transport calls: a send that purges the transport before
 * writing the frame, a one-byte read with a timeout, and the text of the transport's last error.
 */
#include "Tessan.drv/link/Framing.h"

namespace tessan {

TFraming::TFraming(platform::ByteTransport& transport, TLog& log, platform::Clock& clock,
                   FrameTrace& trace)
    : transport_(transport), log_(log), clock_(clock), trace_(trace) {}

TFraming::~TFraming() = default;

bool TFraming::Send(const Bytes& bytes) {
  // The && stops at a failed purge, so nothing is written then; both failures give the same false,
  // and TransportError() tells them apart.
  return transport_.Purge() == platform::IoStatus::kOk &&
         transport_.WriteAll(bytes.data(), bytes.size()) == platform::IoStatus::kOk;
}

bool TFraming::Receive(uint8_t& byte, int timeoutMs) {
  return transport_.ReadByte(byte, timeoutMs) == platform::IoStatus::kOk;
}

const std::string& TFraming::TransportError() const {
  return transport_.LastError().text;
}

}  // namespace tessan
