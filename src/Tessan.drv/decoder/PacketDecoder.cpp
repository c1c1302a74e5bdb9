/*
 * Turns old-protocol frames, or bodies already taken out of their frames, into traffic-log text.
 * The frame entry points check the frame and strip STX, LEN and LRC; the body entry points go
 * straight to DecodeRequest or DecodeAnswer. Both read the command bytes through CommandPart,
 * which looks up the command table row; a request then drops an optional password and an answer
 * its error byte, and ApplyFormat renders the remaining data by the row's layout. No state is kept
 * between calls.
 */
#include "Tessan.drv/decoder/PacketDecoder.h"

#include <algorithm>
#include <optional>
#include <span>

#include "Tessan.drv/command/DeviceErrors.h"
#include "Tessan.drv/command/FrameBytes.h"
#include "Tessan.drv/decoder/FieldFormat.h"
#include "base/Text.h"

namespace tessan {
namespace {

constexpr size_t kPasswordSize = 4;

// The remark for a frame that is not one, after the prefix word.
const char* FaultRemark(OldFrameFault fault) {
  switch (fault) {
    case OldFrameFault::kTooShort:
      return " ? packet is too short ?";
    case OldFrameFault::kNoStx:
      return " ? packet has wrong format: no start STX ?";
    case OldFrameFault::kLenMismatch:
      return " ? packet has wrong format: LEN mismatch ?";
    case OldFrameFault::kBadLrc:
      return " ? packet LRC error ?";
    case OldFrameFault::kNone:
      break;
  }
  return "";
}

// The frame body (command bytes and data) when the frame is well-formed,
// else nullopt with the remark in `text`.
std::optional<ByteSpan> CheckFrame(const Bytes& frame, const char* prefix, std::string& text) {
  const OldFrameFault fault = CheckOldFrame(frame);
  if (fault != OldFrameFault::kNone) {
    text = std::string(prefix) + FaultRemark(fault);
    return std::nullopt;
  }
  text.clear();
  // Skips STX and LEN and drops the trailing LRC, so a 6-byte frame yields a 3-byte body.
  return ByteSpan(frame).subspan(2, frame.size() - 3);
}

// The described row of the command that opens `body`, and the command part
// "CMD[11h{name}]"; the command bytes are taken off the body. Two bytes when
// the first is the long-command prefix and a second one follows.
const CommandInfo* CommandPart(ByteSpan& body, bool verbose, std::string& text) {
  // A lone prefix byte with nothing after it is read as a one-byte command; with a second byte the
  // code is prefix << 8 | second byte.
  const size_t size = body[0] == kLongCommandPrefix && body.size() >= 2 ? 2 : 1;
  const uint32_t code = size == 2 ? (uint32_t{body[0]} << 8 | body[1]) : body[0];
  const CommandInfo* row = FindCommandInfo(code);
  if (row != nullptr && !row->Described()) row = nullptr;
  text = "CMD[" +
         HexDump(std::string_view(reinterpret_cast<const char*>(body.data()), size), false) + "h{" +
         CommandLogName(row, verbose) + "}]";
  body = body.subspan(size);
  return row;
}

// A row without a layout gives ApplyFormat an empty format instead of a null pointer.
std::string Layout(const char* format) {
  return format != nullptr ? format : "";
}

std::string DecodeRequest(ByteSpan body, bool verbose) {
  if (body.empty()) return "CMD[]";
  std::string text;
  const CommandInfo* row = CommandPart(body, verbose, text);
  if (row == nullptr) return text + " ? unknown CMD ?";
  if (row->linkPassword != LinkPassword::kNone) {
    // Takes at most four bytes; a shorter body yields the number of the bytes that are there, and
    // nothing is left for the fields.
    const ByteSpan password = body.first(std::min(kPasswordSize, body.size()));
    text += " Пароль[" + std::to_string(LittleEndian(password)) + "]";
    body = body.subspan(password.size());
  }
  return text + ApplyFormat(Layout(row->request), body, verbose, row->code);
}

std::string DecodeAnswer(ByteSpan body, bool verbose) {
  if (body.empty()) return "CMD[]";
  std::string text;
  const CommandInfo* row = CommandPart(body, verbose, text);
  // An answer with nothing after the command bytes is complete for a known command; only an
  // unknown one gets the remark.
  if (body.empty()) return row != nullptr ? text : text + " ? unknown CMD ?";
  const uint8_t error = body[0];
  const char* errorName = DeviceErrorName(error);
  text += "ANS[" + HexU(error, 2) + "h(" + (errorName != nullptr ? errorName : "??") + ")]";
  body = body.subspan(1);
  // A refused command carries no answer fields.
  if (error != 0) return text;
  // The error part is shown even for an unknown command, because it does not depend on the row.
  if (row == nullptr) return text + " ? unknown CMD ?";
  return text + ApplyFormat(Layout(row->answer), body, verbose, row->code);
}

}  // namespace

std::string CommandLogName(const CommandInfo* row, bool verbose) {
  if (row == nullptr || row->name == nullptr) return "??";
  const std::string_view name = row->name;
  // The short form is built by ShortDescription from the whole table name, so the "|" split
  // happens there.
  return verbose ? std::string(LongDescription(name)) : ShortDescription(name);
}

std::string DecodeRequestFrame(const std::vector<uint8_t>& frame, bool verbose) {
  std::string text;
  const auto body = CheckFrame(frame, "CMD", text);
  return body ? DecodeRequest(*body, verbose) : text;
}

std::string DecodeAnswerFrame(const std::vector<uint8_t>& frame, bool verbose) {
  std::string text;
  const auto body = CheckFrame(frame, "ANS", text);
  return body ? DecodeAnswer(*body, verbose) : text;
}

std::string DecodeRequestBody(ByteSpan body, bool verbose) {
  return DecodeRequest(body, verbose);
}

std::string DecodeAnswerBody(ByteSpan body, bool verbose) {
  return DecodeAnswer(body, verbose);
}

std::string FrameFaultText(bool answer, OldFrameFault fault) {
  return std::string(answer ? "ANS" : "CMD") + FaultRemark(fault);
}

}  // namespace tessan
