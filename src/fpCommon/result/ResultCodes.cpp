/*
 * Keeps the driver's single table of result codes and looks entries up in it. Each entry pairs a
 * code with its name, whether this driver returns it, when, and what the host should do; the
 * entries are written in ascending code order, and the nine entries marked as not produced carry
 * empty texts. The functions below only read this static array and hand out views into it, so the
 * spans and pointers they return stay valid for the life of the program.
 */
#include "fpCommon/result/ResultCodes.h"

namespace tessan {
namespace {

// "Send the same call again" is safe for every fiscal document: the driver
// asks the fiscal storage what a failed call left and never makes a
// document twice.
constexpr ResultCodeInfo kResultCodes[] = {
    {kOk, "Ok", true, "the call did what it was asked", "go on"},
    {kPortAlreadyUsed, "PortAlreadyUsed", false, "", ""},
    {kIllegalOS, "IllegalOS", false, "", ""},
    {kProtocolNotSupported, "ProtocolNotSupported", true,
     "opening: the operator password cannot be told from the administrator's and cannot be "
     "written",
     "set `PasswOperat` and `PasswAdmin` to the printer's passwords, `UFRDone`, open again"},
    {kFunctionNotSupported, "FunctionNotSupported", true,
     "a report type the printer does not make (`LastShift`, `ZeroCheck`)",
     "do not send it again; leave the operation out"},
    {kInvalidHandle, "InvalidHandle", true,
     "no device is open under the number; on `UFRInitXML` the number is already open",
     "open the device first; on `UFRInitXML` call `UFRDone` first or take another number"},
    {kPortOpenError, "PortOpenError", true,
     "the serial port or the TCP connection cannot be opened, or the link is gone",
     "check power, cable, port and address; then send the same call again"},
    {kPortBadBaud, "PortBadBaud", false, "", ""},
    {kInternalException, "InternalException", true,
     "`ProtocolVersion` below 32; host memory the call was given that cannot be read or "
     "written; a fault inside the driver (with a crash report in `Tessan.stk`)",
     "fix the configuration or the pointers passed; a fault of the driver's own: keep "
     "`Tessan.stk` and the log for the vendor, then send the same call again"},
    {kLowNotReady, "LowNotReady", false, "", ""},
    {kLowSendError, "LowSendError", true, "a request could not be written to the line",
     "check the link; then send the same call again"},
    {kLowAnswerTimeout, "LowAnswerTimeout", true, "the printer did not answer in time",
     "check the printer and the link; then send the same call again"},
    {kLowInactiveOnExec, "LowInactiveOnExec", false, "", ""},
    {kLowBadAnswer, "LowBadAnswer", true, "the printer's answer was broken, or too short to read",
     "send the same call again; when it persists, check the line and the printer's firmware"},
    {kLowInternalError, "LowInternalError", true,
     "\"Unfilled result\", \"Unsupported Fiscal document type\", no Z-report data",
     "do not send it unchanged; keep the log for the vendor"},
    {kLogicError, "LogicError", true,
     "the printer refused a command (paper out, cover open, busy, wrong mode: its text says "
     "which), or a document value is out of range; a fiscal document's mark cannot be kept, or "
     "another program is making one on the same printer (nothing was sent)",
     "mend what the message names (the document, or the printer's state), then send it "
     "again"},
    {kLogic24hour, "Logic24hour", true, "the shift is older than 24 hours",
     "make the Z report, then send the document again"},
    {kLogicPrinterNotReady, "LogicPrinterNotReady", false, "", ""},
    {kLogicPaperOut, "LogicPaperOut", false, "", ""},
    {kLogicBadAnswerFormat, "LogicBadAnswerFormat", false, "", ""},
    {kLogicShiftAlreadyOpened, "LogicShiftAlreadyOpened", true,
     "a shift opening while the shift is open", "nothing: the shift is open"},
    {kAssertItemsPaysDifferent, "AssertItemsPaysDifferent", false, "", ""},
    {kAssertInvalidXMLInitializationParams, "AssertInvalidXMLInitializationParams", true,
     "the configuration cannot be read, or a parameter value is wrong",
     "fix the configuration, `UFRDone`, open again"},
    {kAssertInvalidXMLParams, "AssertInvalidXMLParams", true,
     "a document or menu request cannot be read, or a value in it is wrong; nothing of it "
     "was printed",
     "fix the document as the message says; do not send it unchanged"},
    {kAssertInsufficientBufferSize, "AssertInsufficientBufferSize", true,
     "an output buffer is missing or too small (`UFRGetZReportData`, `UFRGetStatus`)",
     "give a buffer of the size the call reported, then call again"},
};

}  // namespace

// The array converts to a span over all 25 entries; the ascending order the header promises is
// simply the order in which the table is written.
std::span<const ResultCodeInfo> ResultCodeTable() {
  return kResultCodes;
}

const ResultCodeInfo* FindResultCode(int32_t code) {
  // A linear scan over the 25 entries; codes that fall in the gaps between the groups, such as 9
  // or 100, find no entry and give null.
  for (const auto& entry : kResultCodes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// A known code gives just the table's name, so 103 gives "LowAnswerTimeout"; any other code gives
// the number with its sign, so 42 gives "Unknown error: 42" and -1 gives "Unknown error: -1".
std::string ResultCodeName(int32_t code) {
  if (const ResultCodeInfo* entry = FindResultCode(code)) return std::string(entry->name);
  return "Unknown error: " + std::to_string(code);
}

}  // namespace tessan
