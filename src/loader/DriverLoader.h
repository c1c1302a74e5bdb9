// The driver as a host sees it: a library loaded by path at run time and its
// fifteen exports, each resolved by name. The one copy of this for
// tessan-host and the export tests.
#pragma once

#include <string>

#include "platform/DynamicLibrary.h"
#include "ufr.h"

namespace tessan::host {

struct DriverExports {
  UFRInit_t Init = nullptr;
  UFRInitXML_t InitXML = nullptr;
  UFRDone_t Done = nullptr;
  UFRGetStatus_t GetStatus = nullptr;
  UFRFiscalDocument_t FiscalDocument = nullptr;
  UFRUnfiscalPrint_t UnfiscalPrint = nullptr;
  UFRCustomerDisplay_t CustomerDisplay = nullptr;
  UFRProgram_t Program = nullptr;
  UFROpenDrawer_t OpenDrawer = nullptr;
  UFRGetZReportData_t GetZReportData = nullptr;
  UFRMenuOperation_t MenuOperation = nullptr;
  UFRGetOptions_t GetOptions = nullptr;
  UFRGetLastLogicError_t GetLastLogicError = nullptr;
  UFRMaxProtocolSupported_t MaxProtocolSupported = nullptr;
  UFRStarted_t Started = nullptr;
};

class Driver {
 public:
  // Loads the library and resolves every export. False with a reason in
  // `error` when the library does not load or an export is missing.
  bool Load(const std::string& path, std::string& error);
  const DriverExports& Exports() const { return exports_; }
  const std::string& Path() const { return path_; }
  // The loaded library, for looking up more than the exports (ordinals).
  const platform::DynamicLibrary& Library() const { return library_; }

 private:
  platform::DynamicLibrary library_;
  DriverExports exports_;
  std::string path_;
};

// The file name of the driver on this platform (Tessan.dll, libTessan.so).
const char* DriverFileName();

}  // namespace tessan::host
