// The result codes every host call ends with: the one table of their names,
// whether this driver ever returns each, when it does and what a host
// should do about it. The integration guide's table of results is checked
// against it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessan {

enum ResultCode : int32_t {
  kOk = 0,
  kPortAlreadyUsed = 1,
  kIllegalOS = 2,
  kProtocolNotSupported = 3,
  kFunctionNotSupported = 4,
  kInvalidHandle = 5,
  kPortOpenError = 6,
  kPortBadBaud = 7,
  kInternalException = 8,
  kLowNotReady = 101,
  kLowSendError = 102,
  kLowAnswerTimeout = 103,
  kLowInactiveOnExec = 104,
  kLowBadAnswer = 105,
  kLowInternalError = 106,
  kLogicError = 200,
  kLogic24hour = 201,
  kLogicPrinterNotReady = 202,
  kLogicPaperOut = 203,
  kLogicBadAnswerFormat = 204,
  kLogicShiftAlreadyOpened = 205,
  kAssertItemsPaysDifferent = 301,
  kAssertInvalidXMLInitializationParams = 302,
  kAssertInvalidXMLParams = 303,
  kAssertInsufficientBufferSize = 304,
};

struct ResultCodeInfo {
  int32_t code;
  std::string_view name;
  // False for the codes that belong to the host interface's vocabulary but
  // that this driver never returns: a host needs no branch for them.
  bool produced;
  // When this driver returns the code, and what the host should do then
  // (whether to send the same call again). Empty for the named-only codes.
  std::string_view when;
  std::string_view hostAction;
};

// Every named code, in ascending order.
std::span<const ResultCodeInfo> ResultCodeTable();
// The entry of a code, or null for a code the table does not name.
const ResultCodeInfo* FindResultCode(int32_t code);

// "Ok" for 0, the table's name for a known code, "Unknown error: <n>" otherwise.
std::string ResultCodeName(int32_t code);

}  // namespace tessan
