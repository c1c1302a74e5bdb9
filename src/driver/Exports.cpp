// The fifteen exports of the driver. Each one finds the device by number in
// the composition root's table, converts its text argument and calls one
// device operation; nothing here lets an exception reach the host.
#include <cstring>
#include <exception>

#include "base/Encoding.h"
#include "driver/DriverRoot.h"
#include "fpCommon/diag/CrashReport.h"
#include "fpCommon/log/Log.h"
#include "platform/Charset.h"
#include "platform/HostCode.h"
#include "ufr.h"

namespace tessan {
namespace {

thread_local const char* t_export = "";

// A hardware fault in the driver's own code (faults in host code and host
// memory are caught where the driver touches them) cannot be recovered from
// safely: the device it hit may hold its lock or be half changed. It leaves
// a crash report and goes on to the host's own handling.
void ReportDriverFault(const std::string& description, const void* address) {
  StackDumpAt(std::string(t_export) + ": " + description, address, DriverDevices().Clock());
}

// The last-resort guard of every export: describe the exception, log it
// where possible, and keep whatever result the export held.
template <typename Fn>
void Guarded(const char* exportName, int32_t number, Fn&& body) {
  const char* outer = t_export;
  t_export = exportName;
  platform::ReportingFaults(&ReportDriverFault, [&] {
    try {
      body();
    } catch (...) {
      try {
        const std::string report = StackDump(exportName, DriverDevices().Clock());
        if (auto device = DriverDevices().Find(number)) {
          if (TLog* log = device->Log()) log->Write(kLogError, report);
        }
      } catch (...) {
      }
    }
  });
  t_export = outer;
}

// The export's own work on host memory for an open device (its document
// argument, the menu's reply variable, the option outputs), then the device
// call: a fault on that memory fails the call with 8 and the fault in the
// device's last error, as a fault the device meets itself does.
template <typename Fn>
int32_t OnDevice(TUFRdevice& device, const char* exportName, const char* stage,
                 const char* exitName, Fn&& body) {
  try {
    return body();
  } catch (const platform::HostFault&) {
    return device.ArgumentFault(stage, exitName, StackDump(exportName, DriverDevices().Clock()));
  }
}

// How much of a UTF-8 text fits `limit` bytes without cutting a character.
size_t Utf8Fit(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
    --n;
  return n;
}

// A short string of at most 255 bytes; a UTF-8 text is cut before a
// character that would not fit whole.
void PutShort(uint8_t* field, const std::string& text, bool utf8) {
  const size_t n = utf8 ? Utf8Fit(text, 255) : std::min<size_t>(text.size(), 255);
  const auto length = static_cast<uint8_t>(n);
  platform::CopyToHost(field, &length, 1);
  platform::CopyToHost(field + 1, text.data(), n);
}

}  // namespace
}  // namespace tessan

using namespace tessan;

extern "C" {

UFR_API int32_t UFR_STDCALL UFRInitXML(int32_t Number, const char* XMLParams,
                                       UFRInterfaceCallback InterfaceCallback,
                                       UFRPropCallback PropCallback, char* XMLReturn) {
  int32_t code = kInvalidHandle;
  Guarded("UFRInitXML", Number, [&] {
    std::string params;
    try {
      params = DocumentArgument(XMLParams);
    } catch (const platform::HostFault&) {
      code = DriverDevices().OpenUnread(Number, StackDump("UFRInitXML", DriverDevices().Clock()));
      return;
    }
    code = DriverDevices().Open(Number, params, InterfaceCallback, PropCallback, XMLReturn);
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRInit(int32_t Number, const char* XMLParams,
                                    UFRInterfaceCallback InterfaceCallback,
                                    UFRPropCallback PropCallback) {
  return UFRInitXML(Number, XMLParams, InterfaceCallback, PropCallback, nullptr);
}

UFR_API void UFR_STDCALL UFRDone(int32_t Number) {
  Guarded("UFRDone", Number, [&] { DriverDevices().Close(Number); });
}

UFR_API int32_t UFR_STDCALL UFRGetStatus(int32_t Number, UFRStatus* Status, uint32_t Fields) {
  int32_t code = kInvalidHandle;
  Guarded("UFRGetStatus", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) code = device->GetStatus(Status, Fields);
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRFiscalDocument(int32_t Number, const char* XMLDoc, UFRStatus* Status,
                                              uint32_t* FieldsFilled) {
  int32_t code = kInvalidHandle;
  Guarded("UFRFiscalDocument", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) {
      code = OnDevice(*device, "UFRFiscalDocument", "UFR.FiscalDocument", "FiscalDocument", [&] {
        return device->FiscalDocument(DocumentArgument(XMLDoc), Status, FieldsFilled);
      });
    }
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRUnfiscalPrint(int32_t Number, const char* XMLDoc, uint32_t Flags) {
  int32_t code = kInvalidHandle;
  Guarded("UFRUnfiscalPrint", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) {
      code = OnDevice(*device, "UFRUnfiscalPrint", "UFR.UnfiscalPrint", "UnfiscalPrint",
                      [&] { return device->UnfiscalPrint(DocumentArgument(XMLDoc), Flags); });
    }
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRCustomerDisplay(int32_t Number, const char* XMLDoc, uint32_t Flags) {
  int32_t code = kInvalidHandle;
  Guarded("UFRCustomerDisplay", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) {
      code = OnDevice(*device, "UFRCustomerDisplay", "UFR.CustomerDisplay", "CustomerDisplay",
                      [&] { return device->CustomerDisplay(DocumentArgument(XMLDoc), Flags); });
    }
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRProgram(int32_t Number, const char* XMLDoc) {
  int32_t code = kInvalidHandle;
  Guarded("UFRProgram", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) {
      code = OnDevice(*device, "UFRProgram", "UFR.Programming", "Program_",
                      [&] { return device->Program(DocumentArgument(XMLDoc)); });
    }
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFROpenDrawer(int32_t Number, int32_t DrawerNum) {
  int32_t code = kInvalidHandle;
  Guarded("UFROpenDrawer", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) code = device->OpenDrawer(DrawerNum);
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRGetZReportData(int32_t Number, char* XMLBuffer,
                                              int32_t* BufferSize) {
  int32_t code = kInvalidHandle;
  Guarded("UFRGetZReportData", Number, [&] {
    if (auto device = DriverDevices().Find(Number))
      code = device->GetZReportData(XMLBuffer, BufferSize);
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRMenuOperation(int32_t Number, const char* XMLOperation,
                                             char** ReplyBuffer) {
  int32_t code = kInvalidHandle;
  Guarded("UFRMenuOperation", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) {
      code = OnDevice(*device, "UFRMenuOperation", "UFR.MenuOperation", "MenuOperation", [&] {
        char* reply = nullptr;
        if (ReplyBuffer != nullptr) platform::CopyFromHost(&reply, ReplyBuffer, sizeof reply);
        return device->MenuOperation(DocumentArgument(XMLOperation), reply);
      });
    }
  });
  return code;
}

UFR_API int32_t UFR_STDCALL UFRGetOptions(int32_t Number, uint64_t* Options, uint8_t* DriverName,
                                          int32_t DriverNameMax, uint8_t* VersionInfo,
                                          int32_t VersionInfoMax, uint8_t* DriverState,
                                          int32_t DriverStateMax) {
  int32_t code = kInvalidHandle;
  Guarded("UFRGetOptions", Number, [&] {
    auto device = DriverDevices().Find(Number);
    if (!device) {
      PutHostShortString(DriverState, DriverStateMax, "No device initialized");
      return;
    }
    code = OnDevice(*device, "UFRGetOptions", "UFR.GetOptions", "GetOptions", [&] {
      if (Options != nullptr) {
        const uint64_t none = 0;
        platform::CopyToHost(Options, &none, sizeof none);
      }
      PutHostShortString(DriverName, DriverNameMax, "UFR some driver");
      PutHostShortString(DriverState, DriverStateMax, "");
      return device->GetOptions(Options, DriverName, DriverNameMax, VersionInfo, VersionInfoMax,
                                DriverState, DriverStateMax);
    });
  });
  return code;
}

UFR_API void UFR_STDCALL UFRGetLastLogicError(int32_t Number, UFRLastLogicError* ErrorInfo) {
  Guarded("UFRGetLastLogicError", Number, [&] {
    if (ErrorInfo == nullptr) return;
    auto device = DriverDevices().Find(Number);
    if (!device) return;
    const TUFRresult::Snapshot last = device->LastResult();
    const int32_t size = sizeof(UFRLastLogicError);
    platform::CopyToHost(&ErrorInfo->Size, &size, sizeof size);
    platform::CopyToHost(&ErrorInfo->ResultCode, &last.code, sizeof last.code);
    PutShort(ErrorInfo->MessageAnsi,
             platform::Utf8ToCodePage(last.message, platform::kCodePageSystem),
             platform::AnsiCodePage() == kCodePageUtf8);
    PutShort(ErrorInfo->MessageUtf8, last.message, true);
  });
}

UFR_API int32_t UFR_STDCALL UFRMaxProtocolSupported(void) {
  int32_t version = 0;
  Guarded("UFRMaxProtocolSupported", -1,
          [&] { version = DriverDevices().ProtoClass().maxProtocolSupported; });
  return version;
}

UFR_API void UFR_STDCALL UFRStarted(int32_t Number) {
  Guarded("UFRStarted", Number, [&] {
    if (auto device = DriverDevices().Find(Number)) device->Started();
  });
}

}  // extern "C"
