#include "Tessan.drv/link/LowLvl.h"

#include <algorithm>

#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/decoder/DeviceErrors.h"
#include "Tessan.drv/link/AltProtocol.h"
#include "Tessan.drv/link/OldProtocol.h"
#include "fpCommon/base/Errors.h"
#include "fpCommon/base/Text.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

constexpr const char* kSource = "Tessan.drv/uLowLvl";

}  // namespace

TLowLvl::TLowLvl(uint8_t protocol, TLog& log, uint32_t password, platform::Clock& clock)
    : log_(log), password_(password), protocol_(protocol), clock_(clock) {
  log_.Write(kLogAlways, std::string("протокол ККТ: ") + kProtocolManualLocation);
  log_.Write(kLogAlways, std::string("руков-во по настройке ККТ: ") + kSetupManualLocation);
}

TLowLvl::~TLowLvl() = default;

bool TLowLvl::SendRecv(const Bytes& payload, TUFRresult& result) {
  switch (protocol_) {
    case kOldProtocol:
      return TOldProtocol(*this).SendRecvTriesOld(payload, IsTcpTransport(), result);
    case kAltProtocol:
      return TAltProtocol(*this).SendRecv(payload, result);
    default:
      throw TAssertion(Format("Unknown link protocol %d", protocol_), kSource);
  }
}

bool TLowLvl::SendCommand(uint32_t code, const Bytes& parameters, TUFRresult& result) {
  result.SetOperation(CommandIdentifier(code));
  commandCode_ = code;
  altFrameSent_ = false;

  Bytes payload;
  payload.reserve(4 + parameters.size());
  switch (LinkPasswordOf(code)) {
    case LinkPassword::kPassword:
      AppendLE(payload, password_, 4);
      break;
    case LinkPassword::kZeroPassword:
      AppendLE(payload, 0, 4);
      break;
    case LinkPassword::kNone:
      break;
    case LinkPassword::kUnknown:
      log_.Write(
          kLogWarning,
          Format("Неизвестен тип пароля для команды %.2xh, передаём пароль администратора", code));
      AppendLE(payload, password_, 4);
      break;
  }
  payload.insert(payload.end(), parameters.begin(), parameters.end());

  bool ok = SendRecv(payload, result);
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
  Check(index >= 0 && static_cast<size_t>(index) < answer_.size(),
        Format("Device answer data is too short in bGetAnswData(%d)", index), kSource);
  return answer_[static_cast<size_t>(index)];
}

uint16_t TLowLvl::wGetAnswData(int index) const {
  Check(index >= 0 && static_cast<size_t>(index) + 2 <= answer_.size(),
        Format("Device answer data is too short in wGetAnswData(%d)", index), kSource);
  return static_cast<uint16_t>(qwGetAnswData(index, 2));
}

uint32_t TLowLvl::dwGetAnswData(int index) const {
  Check(index >= 0 && static_cast<size_t>(index) + 4 <= answer_.size(),
        Format("Device answer data is too short in dwGetAnswData(%d)", index), kSource);
  return static_cast<uint32_t>(qwGetAnswData(index, 4));
}

int64_t TLowLvl::qwGetAnswData(int index, int count) const {
  const Bytes bytes = sGetAnswData(index, std::min(count, 8));
  uint64_t value = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  return static_cast<int64_t>(value);
}

Bytes TLowLvl::sGetAnswData(int index, int count) const {
  if (index < 0 || count <= 0 || static_cast<size_t>(index) >= answer_.size()) return {};
  const size_t first = static_cast<size_t>(index);
  const size_t last = std::min(answer_.size(), first + static_cast<size_t>(count));
  return Bytes(answer_.begin() + static_cast<std::ptrdiff_t>(first),
               answer_.begin() + static_cast<std::ptrdiff_t>(last));
}

std::optional<TDateTime> TLowLvl::GetAnswDateTime(int index, bool withSeconds) const {
  const int size = withSeconds ? 6 : 5;
  const Bytes b = sGetAnswData(index, size);
  if (static_cast<int>(b.size()) < size) return std::nullopt;
  DateTimeParts p;
  p.day = b[0];
  p.month = b[1];
  p.year = 2000 + b[2];
  p.hour = b[3];
  p.minute = b[4];
  p.second = withSeconds ? b[5] : 0;
  return TryEncodeDateTime(p);
}

std::optional<TDateTime> TLowLvl::GetAnswDate(int index) const {
  const Bytes b = sGetAnswData(index, 3);
  if (b.size() < 3) return std::nullopt;
  DateTimeParts p;
  p.day = b[0];
  p.month = b[1];
  p.year = 2000 + b[2];
  return TryEncodeDateTime(p);
}

std::optional<TDateTime> TLowLvl::GetAnswFNDateTime(int index) const {
  const Bytes b = sGetAnswData(index, 5);
  if (b.size() < 5) return std::nullopt;
  DateTimeParts p;
  p.year = 2000 + b[0];
  p.month = b[1];
  p.day = b[2];
  p.hour = b[3];
  p.minute = b[4];
  return TryEncodeDateTime(p);
}

}  // namespace tessan
