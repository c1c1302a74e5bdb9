// The host's callbacks of one device: InterfaceCallback puts a dialog in
// front of the cashier; PropCallback is kept but never called.
#pragma once

#include <cstdint>
#include <string>

#include "ufr.h"

namespace tessan {

class TLog;

// Dialog kinds, placements and answers as the host's callback knows them.
enum class DialogKind : uint8_t { Warning, Error, Information, Confirmation, Custom, ZRepConfirm };
inline constexpr uint8_t kPlacementNone = 0;
inline constexpr uint8_t kPlacementShowHere = 1;

std::string DialogKindName(uint8_t kind);
std::string DialogButtonsText(uint16_t buttons);  // "OK, Cancel"
std::string DialogResultName(int32_t result);     // "Ok", "Timeout ", "mr_77"

class TCallBacks {
 public:
  explicit TCallBacks(TLog& log) : log_(log) {}

  void SetCallBacks(UFRInterfaceCallback interfaceCallback, UFRPropCallback propCallback);
  // Shows a dialog through the host and returns its answer (a UFR_MR_ code).
  // Without a callback, or when the host fails, the answer is Cancel.
  int32_t ShowCashDialog(const std::string& title, const std::string& message, uint32_t passThrough,
                         uint8_t placement, uint16_t buttons, DialogKind kind);

  // Number the host gave the device; the callback reports it back.
  void SetDeviceNumber(int32_t number) { number_ = number; }
  UFRInterfaceCallback InterfaceCallback() const { return interfaceCallback_; }
  UFRPropCallback PropCallback() const { return propCallback_; }

 private:
  TLog& log_;
  int32_t number_ = 0;
  UFRInterfaceCallback interfaceCallback_ = nullptr;
  UFRPropCallback propCallback_ = nullptr;
};

}  // namespace tessan
