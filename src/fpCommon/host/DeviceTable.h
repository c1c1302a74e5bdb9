// The process-wide table of open devices, looked up by the host's device
// number. Slots are reused: closing a device empties its slot and the next
// open takes the first empty one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fpCommon/host/Device.h"

namespace tessan {

class TDeviceTable {
 public:
  // Every device opened here runs its waits on the clock: the composition
  // root chooses it (the system clock in the driver, a virtual one in tests).
  TDeviceTable(const TProtoClass& protoClass, platform::Clock& clock)
      : protoClass_(protoClass), clock_(clock) {}
  ~TDeviceTable() { Clear(); }
  TDeviceTable(const TDeviceTable&) = delete;
  TDeviceTable& operator=(const TDeviceTable&) = delete;

  // The device open under the number, or null. The reference keeps the
  // device alive for the caller even if another thread closes it meanwhile.
  std::shared_ptr<TUFRdevice> Find(int32_t number) const;
  // Opens a device (UFRInitXML): 5 when the number is taken or another call
  // is opening it, else the code of its initialisation; the device is kept
  // even when that failed.
  int32_t Open(int32_t number, const std::string& xmlParams, UFRInterfaceCallback interfaceCallback,
               UFRPropCallback propCallback, char* xmlReturn);
  // The same when the parameter text could not be read from host memory:
  // the device is kept with code 8 and the fault's description, so that the
  // host's last error tells it (5 when the number is taken).
  int32_t OpenUnread(int32_t number, const std::string& fault);
  // Closes a device (UFRDone); an unknown number is ignored.
  void Close(int32_t number);
  // Closes every device (library unload).
  void Clear();

  // The protocol class the devices are made with (the maximum protocol
  // version the driver reports needs no device).
  const TProtoClass& ProtoClass() const { return protoClass_; }
  // The clock the table gives its devices; crash reports outside any device
  // take their time from it too.
  platform::Clock& Clock() const { return clock_; }

  size_t SlotCount() const;
  // Index of the slot holding the number, or -1.
  int SlotOf(int32_t number) const;

 private:
  bool TakenLocked(int32_t number) const;
  int32_t Insert(int32_t number, const std::function<std::shared_ptr<TUFRdevice>()>& make);
  void Unreserve(int32_t number);

  const TProtoClass& protoClass_;
  platform::Clock& clock_;
  std::vector<std::shared_ptr<TUFRdevice>> slots_;
  std::vector<int32_t> reserved_;  // numbers whose devices are being built
  mutable std::mutex lock_;
};

// Applies the rule for the text arguments of the exports: a null text is
// empty, and a text that names an existing file stands for the file's lines,
// each followed by CR LF.
std::string DocumentArgument(const char* text);

}  // namespace tessan
