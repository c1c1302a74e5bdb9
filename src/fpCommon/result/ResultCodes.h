// The result codes every host call ends with, and their names.
#pragma once

#include <cstdint>
#include <string>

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

// "Ok" for 0, the table's name for a known code, "Unknown error: <n>" otherwise.
std::string ResultCodeName(int32_t code);

}  // namespace tessan
