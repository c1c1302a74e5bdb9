// For now the frames are rendered plainly: the frame checks, the command with
// its identifier, the error code with its name, and the remaining bytes in
// hexadecimal. Per-command field layouts are not decoded yet.
#include "Tessan.drv/decoder/PacketDecoder.h"

#include <optional>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/decoder/DeviceErrors.h"
#include "Tessan.drv/link/Framing.h"
#include "fpCommon/base/Text.h"

namespace tessan {
namespace {

// The frame body (command bytes and data) when the frame is well-formed,
// else nullopt with the remark in `text`.
std::optional<Bytes> CheckFrame(const Bytes& frame, const char* prefix, std::string& text) {
  text = prefix;
  if (frame.size() < 3) {
    text += " ? packet is too short ?";
  } else if (frame[0] != kSTX) {
    text += " ? packet has wrong format: no start STX ?";
  } else if (frame[1] != frame.size() - 3) {
    text += " ? packet has wrong format: LEN mismatch ?";
  } else if (Lrc(frame.data() + 1, frame.size() - 2) != frame.back()) {
    text += " ? packet LRC error ?";
  } else {
    text.clear();
    return Bytes(frame.begin() + 2, frame.end() - 1);
  }
  return std::nullopt;
}

// "CMD[11h{11_GET_STATE}]"; removes the command bytes from the body.
std::string CommandPart(Bytes& body, uint32_t& code) {
  const size_t size = !body.empty() && body[0] == kLongCommandPrefix && body.size() >= 2 ? 2 : 1;
  code = body[0];
  if (size == 2) code = (code << 8) | body[1];
  const char* name = CommandIdentifierName(code);
  std::string text = "CMD[" +
                     HexDump(Bytes(body.begin(), body.begin() + static_cast<long>(size)), false) +
                     "h{" + (name != nullptr ? name : "??") + "}]";
  body.erase(body.begin(), body.begin() + static_cast<long>(size));
  return text;
}

void AppendData(std::string& text, const Bytes& data) {
  if (!data.empty()) text += " " + HexDump(data, true);
}

}  // namespace

std::string DecodeRequestFrame(const std::vector<uint8_t>& frame, bool /*verbose*/) {
  std::string text;
  auto body = CheckFrame(frame, "CMD", text);
  if (!body) return text;
  if (body->empty()) return "CMD[]";
  uint32_t code = 0;
  text = CommandPart(*body, code);
  AppendData(text, *body);
  return text;
}

std::string DecodeAnswerFrame(const std::vector<uint8_t>& frame, bool /*verbose*/) {
  std::string text;
  auto body = CheckFrame(frame, "ANS", text);
  if (!body) return text;
  if (body->empty()) return "CMD[]";
  uint32_t code = 0;
  text = CommandPart(*body, code);
  if (body->empty()) return text;
  const uint8_t error = (*body)[0];
  const char* name = DeviceErrorName(error);
  text += "ANS[" + HexU(error, 2) + "h(" + (name != nullptr ? name : "??") + ")]";
  body->erase(body->begin());
  AppendData(text, *body);
  return text;
}

}  // namespace tessan
