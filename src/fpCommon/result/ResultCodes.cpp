#include "fpCommon/result/ResultCodes.h"

#include <string_view>

namespace tessan {
namespace {

struct CodeName {
  int32_t code;
  std::string_view name;
};

constexpr CodeName kResultNames[] = {
    {kOk, "Ok"},
    {kPortAlreadyUsed, "PortAlreadyUsed"},
    {kIllegalOS, "IllegalOS"},
    {kProtocolNotSupported, "ProtocolNotSupported"},
    {kFunctionNotSupported, "FunctionNotSupported"},
    {kInvalidHandle, "InvalidHandle"},
    {kPortOpenError, "PortOpenError"},
    {kPortBadBaud, "PortBadBaud"},
    {kInternalException, "InternalException"},
    {kLowNotReady, "LowNotReady"},
    {kLowSendError, "LowSendError"},
    {kLowAnswerTimeout, "LowAnswerTimeout"},
    {kLowInactiveOnExec, "LowInactiveOnExec"},
    {kLowBadAnswer, "LowBadAnswer"},
    {kLowInternalError, "LowInternalError"},
    {kLogicError, "LogicError"},
    {kLogic24hour, "Logic24hour"},
    {kLogicPrinterNotReady, "LogicPrinterNotReady"},
    {kLogicPaperOut, "LogicPaperOut"},
    {kLogicBadAnswerFormat, "LogicBadAnswerFormat"},
    {kLogicShiftAlreadyOpened, "LogicShiftAlreadyOpened"},
    {kAssertItemsPaysDifferent, "AssertItemsPaysDifferent"},
    {kAssertInvalidXMLInitializationParams, "AssertInvalidXMLInitializationParams"},
    {kAssertInvalidXMLParams, "AssertInvalidXMLParams"},
    {kAssertInsufficientBufferSize, "AssertInsufficientBufferSize"},
};

}  // namespace

std::string ResultCodeName(int32_t code) {
  for (const auto& entry : kResultNames) {
    if (entry.code == code) return std::string(entry.name);
  }
  return "Unknown error: " + std::to_string(code);
}

}  // namespace tessan
