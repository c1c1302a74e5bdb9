/*
 * Turns dialog kinds, button masks and answer codes into log text, and drives the host's dialog
 * callback. SetCallBacks stores both callbacks and logs where each one sits inside its module.
 * ShowCashDialog translates the title and message, packs them into the length-prefixed fields of a
 * zeroed UFRDialogInfo, calls the host through platform::CallHost and reads the answer back from
 * the record's Result. Each dialog writes an enter line and a leave line that share one argument
 * text, and the leave line adds the answer's name and any error.
 */
#include "fpCommon/host/CallBacks.h"

#include <algorithm>
#include <exception>

#include "base/Text.h"
#include "fpCommon/i18n/MessageCatalogue.h"
#include "fpCommon/log/Log.h"
#include "platform/HostCode.h"
#include "platform/Module.h"

namespace tessan {
namespace {

// Indexed by the DialogKind value, so the order must match the enum's order.
constexpr const char* kKindNames[] = {"Warning",      "Error",  "Information",
                                      "Confirmation", "Custom", "ZRepConfirm"};
// Element i names bit i of the button mask.
constexpr const char* kButtonNames[] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                        "Ignore", "All", "NoToAll", "YesToAll", "Help"};
// Indexed by the answer code itself: 0 is "None" and 10 is "YesToAll".
constexpr const char* kResultNames[] = {"None", "Ok", "Cancel", "Abort",   "Retry",   "Ignore",
                                        "Yes",  "No", "All",    "NoToAll", "YesToAll"};

// Only the show-here placement has a name; any other value gives an empty string.
std::string PlacementName(uint8_t placement) {
  return placement == kPlacementShowHere ? "Show here" : "";
}

std::string PointerText(const void* p) {
  // Pads to two hex digits per pointer byte, so a 64-bit build always prints 16 digits.
  return "0x" + HexU(reinterpret_cast<uintptr_t>(p), static_cast<int>(sizeof(void*) * 2));
}

// Length byte and at most 255 bytes; a UTF-8 text is not cut inside a character.
void PutShortString(uint8_t* field, std::string text, bool utf8) {
  // Example: a UTF-8 text of 300 bytes whose bytes 254 and 255 form one two-byte character. n
  // starts at 255, text[255] is a continuation byte, so n drops to 254. The length byte is 254 and
  // the lead byte is left out.
  size_t n = std::min<size_t>(text.size(), 255);
  if (utf8) {
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
  }
  field[0] = static_cast<uint8_t>(n);
  std::copy_n(text.data(), n, field + 1);
}

std::string CallbackLine(const char* label, const void* p) {
  uintptr_t offset = 0;
  std::string module;
  // A null callback leaves offset 0 and an empty module name.
  if (p != nullptr) platform::DescribeAddress(p, offset, module);
  // Only the file name after the last slash or backslash is kept.
  const size_t slash = module.find_last_of("\\/");
  if (slash != std::string::npos) module.erase(0, slash + 1);
  // All the digits of an address, as in the pointer line above it.
  return Format("%s: at 0x%s in %s", label,
                HexU(offset, static_cast<int>(sizeof(void*) * 2)).c_str(), module.c_str());
}

}  // namespace

std::string DialogKindName(uint8_t kind) {
  // Values past the table keep their number, so kind 7 gives "Kind7".
  return kind < std::size(kKindNames) ? kKindNames[kind] : "Kind" + std::to_string(kind);
}

std::string DialogButtonsText(uint16_t buttons) {
  std::string out;
  for (size_t i = 0; i < std::size(kButtonNames); ++i) {
    // Bits above the eleven named ones are skipped. Example: mask 0x000C sets bits 2 and 3 and
    // gives "OK, Cancel".
    if ((buttons & (1u << i)) == 0) continue;
    if (!out.empty()) out += ", ";
    out += kButtonNames[i];
  }
  return out;
}

std::string DialogResultName(int32_t result) {
  // A negative code never indexes the table. It falls through to the two special codes and then to
  // "mr_" plus the number.
  if (result >= 0 && static_cast<size_t>(result) < std::size(kResultNames)) {
    return kResultNames[result];
  }
  if (result == UFR_MR_TIMEOUT) return "Timeout ";
  if (result == UFR_MR_INTERNAL_ERROR) return "InternalError";
  return "mr_" + std::to_string(result);
}

void TCallBacks::SetCallBacks(UFRInterfaceCallback interfaceCallback,
                              UFRPropCallback propCallback) {
  const void* ic = reinterpret_cast<const void*>(interfaceCallback);
  const void* pc = reinterpret_cast<const void*>(propCallback);
  log_.Writef(kLogAlways, "SetCallBacks(InterfaceCallback=%s, PropCallback=%s)",
              PointerText(ic).c_str(), PointerText(pc).c_str());
  log_.Write(kLogAlways, CallbackLine("InterfaceCallback", ic));
  log_.Write(kLogAlways, CallbackLine("PropCallback     ", pc));
  interfaceCallback_ = interfaceCallback;
  propCallback_ = propCallback;
}

int32_t TCallBacks::ShowCashDialog(const std::string& title, const std::string& message,
                                   uint32_t passThrough, uint8_t placement, uint16_t buttons,
                                   DialogKind kind) {
  // Stays Cancel unless the host call returns normally.
  int32_t answer = UFR_MR_CANCEL;
  std::string error = "Unknown error";
  // Built once and reused in the leave line, so the enter and leave lines of one dialog show the
  // same arguments.
  const std::string enter =
      Format("(%s, %s, %s, [%s], %s, %u)", title.c_str(), message.c_str(),
             DialogKindName(static_cast<uint8_t>(kind)).c_str(), DialogButtonsText(buttons).c_str(),
             PlacementName(placement).c_str(), passThrough);
  log_.Write(kLogExport, "Enter ShowCashDialog" + enter);
  if (interfaceCallback_ == nullptr) {
    error = "InterfaceCallbackProc is not assigned";
  } else {
    UFRDialogInfo record{};
    record.Size = sizeof(UFRDialogInfo);
    TDict& dict = TDict::Instance();
    // The catalogue's code page decides whether PutShortString may cut only at character
    // boundaries.
    const bool utf8 = dict.CodePage() == 65001;
    PutShortString(record.Message, dict.ToHostEncoding(dict.Translate(message)), utf8);
    PutShortString(record.Title, dict.ToHostEncoding(dict.Translate(title)), utf8);
    record.Kind = static_cast<uint8_t>(kind);
    record.Placement = placement;
    record.Buttons = buttons;
    // Reset before the call, so the answer read back is whatever the host wrote into Result.
    record.Result = 0;
    record.PassThrough = passThrough;
    try {
      // A host whose dialog faults gets "Cancel", not a crashed process.
      platform::CallHost(
          [&] { interfaceCallback_(platform::ModuleHandle(), number_, 1, 1, &record); });
      answer = record.Result;
      // An empty error makes the leave line end with no error text.
      error.clear();
    } catch (const std::exception& e) {
      error = std::string("External exception on InterfaceCallbackProc: ") + e.what();
    } catch (...) {
      error = "External exception on InterfaceCallbackProc";
    }
  }
  log_.Writef(kLogExport, "Leave ShowCashDialog%s -> %d (%s) %s", enter.c_str(), answer,
              DialogResultName(answer).c_str(), error.c_str());
  return answer;
}

}  // namespace tessan
