/*
 * Builds the link's framing from the protocol number and runs one command at a time through it.
 * SendCommand records the command code, tells the framing a new command begins, puts the password
 * that the command's table entry asks for in front of the parameters, and calls SendRecv, which
 * the transport subclasses may run again. The answer stays in answer_ for the typed accessors,
 * which read fields by byte offset, byte 0 being the device error code. A link without a
 * transport, or with an unknown protocol number, has no framing, and SendRecv then throws.
 */
#include "Tessan.drv/link/LowLvl.h"

#include <algorithm>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/DeviceErrors.h"
#include "Tessan.drv/command/Fields.h"
#include "Tessan.drv/link/AltFraming.h"
#include "Tessan.drv/link/OldFraming.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

constexpr const char* kSource = "Tessan.drv/uLowLvl";

}  // namespace

TLowLvl::TLowLvl(uint8_t protocol, TLog& log, uint32_t password, platform::Clock& clock,
                 std::unique_ptr<platform::ByteTransport> transport, FrameTrace* trace, bool tcp)
    : log_(log),
      password_(password),
      protocol_(protocol),
      clock_(clock),
      transport_(std::move(transport)) {
  log_.Write(kLogAlways, std::string("протокол ККТ: ") + kProtocolManualLocation);
  log_.Write(kLogAlways, std::string("руков-во по настройке ККТ: ") + kSetupManualLocation);
  // Without a trace the framings report to the link's own silent_ trace; silent_ and transport_
  // are declared before framing_, so both outlive the framing that holds references to them.
  FrameTrace& frames = trace != nullptr ? *trace : silent_;
  // Any other protocol number, or a missing transport, leaves framing_ null.
  if (transport_ && protocol_ == kOldProtocol) {
    framing_ = std::make_unique<TOldFraming>(*transport_, log_, clock_, frames, tcp);
  } else if (transport_ && protocol_ == kAltProtocol) {
    framing_ = std::make_unique<TAltFraming>(*transport_, log_, clock_, frames);
  }
}

TLowLvl::~TLowLvl() = default;

std::string TLowLvl::GetLastErrorText() const {
  return transport_ ? transport_->LastError().text : std::string();
}

uint16_t TLowLvl::SequenceNumber() const {
  return framing_ ? framing_->SequenceNumber() : 0;
}

bool TLowLvl::SendRecv(const Bytes& payload, TUFRresult& result) {
  // The check is made here rather than at construction, so a link without a framing can still be
  // built.
  if (!framing_) throw TAssertion(Format("Unknown link protocol %d", protocol_), kSource);
  return framing_->Exchange(commandCode_, payload, answer_, result);
}

bool TLowLvl::SendCommand(uint32_t code, const Bytes& parameters, TUFRresult& result) {
  result.SetOperation(CommandIdentifier(code));
  commandCode_ = code;
  // NewCommand is called once per SendCommand, before any exchange, so the alternative framing
  // numbers this command afresh; reruns made by a subclass's SendRecv override do not call it and
  // keep the number.
  if (framing_) framing_->NewCommand();

  Bytes payload;
  payload.reserve(4 + parameters.size());
  // Example: password 30 with kPassword gives the payload 1E 00 00 00, followed by the parameters.
  switch (LinkPasswordOf(code)) {
    case LinkPassword::kPassword:
      AppendLE(payload, password_, 4);
      break;
    case LinkPassword::kZeroPassword:
      AppendLE(payload, 0, 4);
      break;
    case LinkPassword::kNone:
      break;
    // A command missing from the table gets the administrator's password after a warning, as with
    // kPassword.
    case LinkPassword::kUnknown:
      log_.Write(
          kLogWarning,
          Format("Неизвестен тип пароля для команды %.2xh, передаём пароль администратора", code));
      AppendLE(payload, password_, 4);
      break;
  }
  payload.insert(payload.end(), parameters.begin(), parameters.end());

  bool ok = SendRecv(payload, result);
  // An exchange that succeeded still fails on an empty answer or on a nonzero device error code in
  // byte 0; answer_ keeps the device's bytes either way.
  if (ok && answer_.empty()) {
    result.Set(kLowBadAnswer, "Пустой ответ ФР");
    ok = false;
  } else if (ok && answer_[0] != 0) {
    result.Set(kLogicError, DeviceErrorText(answer_));
    log_.Write(kLogWarning, std::string("ИЩИТЕ РЕШЕНИЕ ЗДЕСЬ: ") + kTroubleshootingLocation);
    ok = false;
  }
  // A timeout of the alternative protocol carries no message of its own.
  if (!ok) log_.Write(kLogWarning, result.Message().empty() ? result.FullText() : result.Message());
  return ok;
}

uint8_t TLowLvl::bGetAnswData(int index) const {
  // A negative index is rejected before the cast to size_t, which would turn it into a huge
  // offset.
  Check(index >= 0, Format("Device answer data is too short in bGetAnswData(%d)", index), kSource);
  return AnswerFields(answer_).Byte(static_cast<size_t>(index));
}

uint16_t TLowLvl::wGetAnswData(int index) const {
  Check(index >= 0, Format("Device answer data is too short in wGetAnswData(%d)", index), kSource);
  return AnswerFields(answer_).Word(static_cast<size_t>(index));
}

uint32_t TLowLvl::dwGetAnswData(int index) const {
  Check(index >= 0, Format("Device answer data is too short in dwGetAnswData(%d)", index), kSource);
  return AnswerFields(answer_).DWord(static_cast<size_t>(index));
}

int64_t TLowLvl::qwGetAnswData(int index, int count) const {
  // The count is capped at 8 so each shift stays below 64 bits; fewer bytes leave the high bytes
  // zero, e.g. the bytes 01 02 give 0x0201.
  const Bytes bytes = sGetAnswData(index, std::min(count, 8));
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<int64_t>(value);
}

Bytes TLowLvl::sGetAnswData(int index, int count) const {
  // A negative index, a count of zero or less, or an index at or past the end gives an empty
  // result; otherwise the end is clamped, e.g. a 10-byte answer, index 8, count 4 gives bytes 8
  // and 9.
  if (index < 0 || count <= 0 || static_cast<size_t>(index) >= answer_.size()) return {};
  const size_t first = static_cast<size_t>(index);
  const size_t last = std::min(answer_.size(), first + static_cast<size_t>(count));
  return Bytes(answer_.begin() + static_cast<std::ptrdiff_t>(first),
               answer_.begin() + static_cast<std::ptrdiff_t>(last));
}

// The date-time accessors answer "no value" for a short answer as well as
// for bytes that form no valid date-time.
std::optional<TDateTime> TLowLvl::GetAnswDateTime(int index, bool withSeconds) const {
  const AnswerFields fields(answer_);
  // Has confirms that all five or six bytes lie inside the answer before any is decoded.
  if (index < 0 || !fields.Has(static_cast<size_t>(index), withSeconds ? 6 : 5)) {
    return std::nullopt;
  }
  if (withSeconds) return fields.StateDateTime(static_cast<size_t>(index));
  // Without seconds, a zero second is appended so the same six-byte decoder serves both forms,
  // e.g. day 21, month 3, year 24, 10:30 becomes 10:30:00.
  Bytes b = fields.Span(static_cast<size_t>(index), 5);
  b.push_back(0);
  return AnswerFields(b).StateDateTime(0);
}

std::optional<TDateTime> TLowLvl::GetAnswDate(int index) const {
  const AnswerFields fields(answer_);
  if (index < 0 || !fields.Has(static_cast<size_t>(index), 3)) return std::nullopt;
  return fields.Date(static_cast<size_t>(index));
}

std::optional<TDateTime> TLowLvl::GetAnswFNDateTime(int index) const {
  const AnswerFields fields(answer_);
  if (index < 0 || !fields.Has(static_cast<size_t>(index), 5)) return std::nullopt;
  return fields.FnDateTime(static_cast<size_t>(index));
}

}  // namespace tessan
