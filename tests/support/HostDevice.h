// One device of the driver as a host holds it: opened with a configuration,
// closed at the end, and its calls made through whatever exports the test
// has (the library loaded at run time, or the exports linked into a rig
// program). The operator's answers to the driver's dialogs are the test's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "loader/DriverLoader.h"
#include "ufr.h"

namespace tessan::test {

// What the operator answers when the driver asks (InterfaceCallback). The
// default answers every dialog with its affirmative button.
using DialogAnswer = std::function<int32_t(const std::string& title)>;
void SetDialogAnswer(DialogAnswer answer);
int DialogsShown();

struct Reply {
  int32_t code = -1;
  std::string message;  // the last error's text (UTF-8)
  std::string xml;      // the reply of the status record's XML buffer
};

class HostDevice {
 public:
  HostDevice(const host::DriverExports& exports, int32_t number, const std::string& config);
  ~HostDevice();
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;

  int32_t InitCode() const { return initCode_; }
  Reply Fiscal(const std::string& xml);
  // A service-menu operation (UFRMenuOperation).
  Reply Menu(const std::string& xml);
  Reply ZReportData();
  Reply LastError();

 private:
  const host::DriverExports& exports_;
  int32_t number_;
  int32_t initCode_;
};

}  // namespace tessan::test
