/*
 * Connects the driver to the printer and routes each host operation to one document area.
 * Construction collects settings from the host parameters and opens the link, either through a
 * supplied factory or a COM or TCP link built from the parameters. It then creates the TPrinter
 * and the non-fiscal printer and runs the start-up reads in order. Each host operation first
 * passes Connected, which needs printer_. It then calls one area function and returns through
 * Done, which clears the result only on success. The service menu turns item parameters 0, 1 and 2
 * into the settlements report, the tax report and the Z report.
 */
#include "Tessan.drv/proto/Proto.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/PrintLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/decoder/FrameLog.h"
#include "Tessan.drv/decoder/NameTables.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "Tessan.drv/proto/FiscalStorage.h"
#include "Tessan.drv/proto/Ofd.h"
#include "Tessan.drv/proto/Program.h"
#include "Tessan.drv/proto/Receipt.h"
#include "Tessan.drv/proto/Reports.h"
#include "Tessan.drv/proto/StartUp.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "base/Encoding.h"
#include "base/Text.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "platform/Module.h"

namespace tessan {
namespace {

using layout::DeviceTypeAnswer;
using layout::OpenDrawerRequest;
using layout::StateAnswer;

// The only COMbaud values Connect accepts; any other value fails with the parameter's name.
constexpr std::array<int64_t, 10> kBaudRates = {2400,  4800,   9600,   19200,  38400,
                                                57600, 115200, 230400, 460800, 921600};

// The service menu: operation identifiers the host sends back.
struct MenuEntry {
  const char* caption;
  const char* operationId;
};
// AddMenuItems gives each entry its array index as its parameter, so this order must match the
// kMenu constants below.
constexpr std::array<MenuEntry, 3> kMenu = {{
    {"Print OFDStatus Report", "{b13127e6-c6ce-11e6-955c-7b3d5fe23b9f}"},
    {"Print Tax Report", "{CC1D52DE-6E60-4F9C-B857-C9B65416CB66}"},
    {"Print Z-report", "{1223134F-1398-4972-AB0B-2CDE9E639EAA}"},
}};

// The menu items' parameters.
constexpr int64_t kMenuOfdStatusReport = 0;
constexpr int64_t kMenuTaxReport = 1;
constexpr int64_t kMenuZReport = 2;
// The menu's Z report has no host document: its repeat is recognised by
// this mark alone.
constexpr uint64_t kMenuZReportFingerprint = 0x6D656E752D7A;
// The same for the menu's report on the state of settlements.
constexpr uint64_t kMenuSettlementsReportFingerprint = 0x6D656E752D6F6664;

// "COM3" or "3".
std::optional<int64_t> PortNumber(std::string_view text) {
  // The prefix is matched regardless of case, so "com7" and "7" both give 7. The caller checks the
  // 1..255 range.
  if (AsciiIStartsWith(text, "COM")) text.remove_prefix(3);
  return ParseInt64(text);
}

}  // namespace

TProto::TProto(TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
               platform::Clock& clock, const LinkFactory& linkFactory)
    : TBaseProto(parameters, callerResult, log, callbacks, clock) {
  // A caller result that already holds a failure is left as it is, and nothing is connected.
  if (callerResult.Code() != 0) return;
  // On failure the result keeps what Construct set, and kOk is set only after every required
  // start-up step.
  if (Construct(callerResult, linkFactory)) callerResult.Set(kOk);
}

TProto::~TProto() = default;

// Settings are gathered before the link exists and are copied into the printer once it is created.
// Because DoNotPrintTag1212 defaults to 1, the item-kind line is suppressed unless that parameter
// is 0.
bool TProto::Construct(TUFRresult& result, const LinkFactory& linkFactory) {
  PrinterSettings settings;
  settings.serialSource = static_cast<int32_t>(parameters_.GetParam(kUseFnSerial).IntegerOr(0));
  settings.cashierNamePrefix = parameters_.GetParam(kCashierNamePrefix).Text();
  settings.suppressItemKindLine = parameters_.GetParam(kDoNotPrintTag1212).IntegerOr(1) != 0;
  settings.unfiscalLineDelay =
      static_cast<int32_t>(parameters_.GetParam(kUnfiscLinesBetweenDelay).IntegerOr(0));
  // Both VAT flags stay off until ReadVatCapabilities runs at the end of start-up.
  settings.vat57Supported = false;
  settings.vat22Supported = false;

  // Created first, because both the factory and Connect hand it to the link.
  frameLog_ = std::make_unique<TFrameLog>(log_);
  if (linkFactory) {
    link_ = linkFactory(parameters_, log_, *frameLog_, result);
    // A factory that returns no link ends construction with whatever it put into the result.
    if (!link_) return false;
  } else if (!Connect(result)) {
    return false;
  }
  printer_ = std::make_unique<TPrinter>(*link_, log_, callbacks_, clock_, parameters_, OwnResult());
  printer_->Settings() = settings;
  // A fiscal document in flight is kept beside the device's log, so that
  // the host's repeat from a new process is recognised.
  if (const std::string logFile = log_.FileName(); !logFile.empty()) {
    // The folder is the log path up to and including its last slash or backslash, so
    // "C:\logs\dev.log" gives "C:\logs\". A name with no separator gives npos + 1 = 0, which is an
    // empty folder.
    printer_->KeepPendingIn(logFile.substr(0, logFile.find_last_of("/\\") + 1),
                            platform::ModuleBaseName());
  }
  unfiscal_ = std::make_unique<TUnfiscalPrinter>(*printer_);
  // Device type, FFD version, default taxation and the administrator password can fail
  // construction. The other reads take no caller result, so start-up continues past them.
  if (!ReadDeviceType(result)) return false;
  if (!ReadFfdVersion(result)) return false;
  ReadFirmwareAndClock();
  ReadLineLengths(*printer_);
  ReadRegistration(*printer_);
  ReadOsuSupport(*printer_);
  if (!ReadDefaultTaxation(*printer_, result)) return false;
  if (!SeparateAdministratorPassword(*printer_, result)) return false;
  ReadVatCapabilities(*printer_);
  return true;
}

// Protocol must be 0 or 1, and PhysicLayer selects COM (0) or TCP (1). Any other layer fails and
// names its value.
bool TProto::Connect(TUFRresult& result) {
  const int64_t protocol = parameters_.GetParam(kProtocol).Value();
  if (protocol != 0 && protocol != 1) {
    result.Set(kAssertInvalidXMLInitializationParams, "Protocol");
    return false;
  }
  const auto password = static_cast<uint32_t>(parameters_.GetParam(kPasswAdmin).Value());
  const int64_t layer = parameters_.GetParam(kPhysicLayer).Value();
  if (layer == 0) {
    const int64_t baud = parameters_.GetParam(kCOMbaud).Value();
    if (std::find(kBaudRates.begin(), kBaudRates.end(), baud) == kBaudRates.end()) {
      result.Set(kAssertInvalidXMLInitializationParams, "COMbaud");
      return false;
    }
    const auto port = PortNumber(parameters_.GetParam(kCOMnum).Text());
    if (!port || *port < 1 || *port > 255) {
      result.Set(kAssertInvalidXMLInitializationParams, "COMnum");
      return false;
    }
    link_ =
        std::make_unique<TLowLvlCOM>(static_cast<int>(*port), static_cast<uint8_t>(protocol), log_,
                                     password, static_cast<int>(baud), clock_, frameLog_.get());
    // The COM link reports a failed open through a non-empty error text rather than through the
    // result.
    if (!link_->GetLastErrorText().empty()) {
      result.Set(kPortOpenError,
                 Format("COM%d on baud rate %d", static_cast<int>(*port), static_cast<int>(baud)));
      return false;
    }
    return true;
  }
  if (layer == 1) {
    const std::string address = parameters_.GetParam(kTCPaddress).Text();
    if (address.empty()) {
      result.Set(kAssertInvalidXMLInitializationParams, "TCPaddress");
      return false;
    }
    const int64_t port = parameters_.GetParam(kTCPport).Value();
    if (port < 1 || port > 65535) {
      result.Set(kAssertInvalidXMLInitializationParams, "TCPport");
      return false;
    }
    // This step checks only the address and port. A TCP connection that does not work shows up in
    // the first command, ReadDeviceType.
    link_ = std::make_unique<TLowLvlTCP>(address, static_cast<uint8_t>(protocol), log_, password,
                                         static_cast<uint16_t>(port), clock_, frameLog_.get());
    return true;
  }
  result.Set(kAssertInvalidXMLInitializationParams,
             Format("PhysicalLayer: %lld", static_cast<long long>(layer)));
  return false;
}

// Command FC's answer is only logged. A language code that LanguageName does not know is logged as
// its number.
bool TProto::ReadDeviceType(TUFRresult& result) {
  if (!printer_->Execute(cmd::kFC_GET_DEVICE_TYPE, result)) return false;
  const auto answer = printer_->Answer<DeviceTypeAnswer>();
  const uint8_t type = answer.Get<DeviceTypeAnswer::Type>();
  const uint8_t subtype = answer.Get<DeviceTypeAnswer::Subtype>();
  const uint8_t version = answer.Get<DeviceTypeAnswer::ProtocolVersion>();
  const uint8_t subversion = answer.Get<DeviceTypeAnswer::ProtocolSubversion>();
  const uint8_t model = answer.Get<DeviceTypeAnswer::Model>();
  const uint8_t language = answer.Get<DeviceTypeAnswer::Language>();
  const std::string name = answer.Get<DeviceTypeAnswer::Name>();
  const char* known = LanguageName(language);
  const std::string languageName = known != nullptr ? known : std::to_string(language);
  log_.Writef(kLogAlways,
              "Device(Name: %s, Type: %d, SubType: %d, Protocol{Version: %d, SubVersion: %d}, "
              "Model: %d, Lang: %s)",
              name.c_str(), type, subtype, version, subversion, model, languageName.c_str());
  return true;
}

// The version defaults to 1.2. A stored code below kFfdVersionCount replaces it, so 3 gives
// kFfd11, while 7 or an empty answer keeps 1.2. Only a failed read ends construction.
bool TProto::ReadFfdVersion(TUFRresult& result) {
  uint8_t& ffd = printer_->Settings().ffdVersion;
  ffd = kFfd12;
  Bytes value;
  if (!printer_->ReadField(17, 1, 17, value, result)) return false;
  if (!value.empty()) {
    log_.Writef(kLogAlways, "Received from device (Table 17 row 1 field 17): %d", value[0]);
    if (value[0] < kFfdVersionCount) ffd = value[0];
  } else {
    log_.Write(kLogAlways, "Receiving from device (Table 17 row 1 field 17) answer is too short");
  }
  log_.Write(kLogAlways, std::string("FFD version ") + FfdVersionName(ffd));
  return true;
}

// Failures here go into the own result, never into the caller's. The two version bytes are taken
// as characters, so '2','1' becomes "2.1". A date that cannot be read is logged as hex.
void TProto::ReadFirmwareAndClock() {
  TUFRresult& own = OwnResult();
  if (!printer_->QueryState(own)) {
    // A printer error here is kept for the record; start-up goes on.
    if (own.Code() == kLogicError && own.Operation() != "TProto.FR_11_GetState") {
      own.SetOperation("FR_11_GetState");
    }
    return;
  }
  const auto answer = printer_->Answer<StateAnswer>();
  const Bytes version = answer.Get<StateAnswer::FirmwareVersion>();
  const std::string versionText = std::string(1, static_cast<char>(version[0])) + "." +
                                  std::string(1, static_cast<char>(version[1]));
  const uint16_t build = answer.Get<StateAnswer::FirmwareBuild>();
  std::string date;
  if (const auto firmwareDate = answer.Get<StateAnswer::FirmwareDate>()) {
    date = FormatDateTime("dd.mm.yyyy", *firmwareDate);
  } else {
    date = "?? " + HexDump(answer.Raw<StateAnswer::FirmwareDate>());
  }
  log_.Writef(kLogAlways, "ПО_ККТ[Версия: %s, Сборка: %u, Дата: %s]", versionText.c_str(), build,
              date.c_str());
  log_.Writef(kLogAlways, "Дата_Время_ККТ[%s]",
              FormatDateTime("dd.mm.yyyy hh:nn:ss", printer_->State().deviceTime).c_str());
}

// The base bits are set even without a printer. The FFD-dependent bits and the table reads need a
// connection, and their failures land in the own result, leaving the options as they are so far.
void TProto::GetOptions(TOptionSet& options) {
  TUFRresult& own = OwnResult();
  options = 0;
  for (int option :
       {0, 2, 3, 4, 5, 6, 7, 8, 11, 12, 15, 16, 19, 20, 23, 26, 27, 29, 32, 33, 47, 52}) {
    options |= OptionBit(option);
  }
  if (!printer_) return;
  const uint8_t ffd = printer_->Settings().ffdVersion;
  // Below 1.1 sets bit 45. From 1.1 it sets bit 51, and from 1.2 bit 50 as well.
  if (ffd < kFfd11) options |= OptionBit(45);
  if (ffd >= kFfd12) options |= OptionBit(50);
  if (ffd >= kFfd11) options |= OptionBit(51);
  // Its outcome does not matter. Sent bare, without the query type its row
  // describes, so it goes past the executor's check of bare commands.
  link_->SendCommand(cmd::kF7_EXTENDET_QUERY, {}, own);
  Bytes value;
  if (!printer_->ReadField(1, 1, 2, value, own)) return;
  // A non-zero first byte of table 1, row 1, field 2 adds option 13.
  if (!value.empty() && value[0] != 0) options |= OptionBit(13);
  // The value travels as text, padded with zero bytes.
  std::string text(value.begin(),
                   value.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(value.size(), 8)));
  text = std::string(TrimControl(text.substr(0, text.find('\0'))));
  // Takes at most eight bytes, cut at the first zero and trimmed. Bit 21 of the parsed number adds
  // option 22: "2097152" (1<<21) sets it, "2097151" does not. Text that does not parse adds
  // nothing.
  if (const auto number = ParseInt64(text); number && (*number >> 21 & 1) != 0) {
    options |= OptionBit(22);
  }
}

void TProto::AddMenuItems(TMenu& menu) {
  for (size_t i = 0; i < kMenu.size(); ++i) {
    menu.Add(std::make_unique<TMenuItem_end_tag>(kMenu[i].caption, kMenu[i].operationId,
                                                 std::to_string(i)));
  }
}

// printer_ stays null when construction stopped before creating the TPrinter.
bool TProto::Connected(TUFRresult& result) const {
  if (printer_) return true;
  result.Set(kPortOpenError, "No connection to the printer");
  return false;
}

// On failure the result keeps the failure unchanged.
bool TProto::Done(bool ok, TUFRresult& result) {
  if (ok) result.Clear();
  return ok;
}

bool TProto::OpenDrawer(int32_t drawerNum, TUFRresult& result) {
  // The drawer number is checked before the connection, so drawer 2 fails with code 200 even when
  // nothing is connected.
  if (!TPrinter::CheckLimits("DrawerNum", drawerNum, 0, 1, result)) return false;
  if (!Connected(result)) return false;
  return Done(printer_->Execute(
                  Request<OpenDrawerRequest>().Set<OpenDrawerRequest::Drawer>(drawerNum), result),
              result);
}

bool TProto::UnfiscalPrint(const TUnfiscal_Tag& doc, TUFRresult& result) {
  return Connected(result) && Done(unfiscal_->Print(doc, result), result);
}

bool TProto::Program(const TProgramFR_Tag& doc, TUFRresult& result) {
  return Connected(result) && Done(ProgramPrinter(*printer_, doc, result), result);
}

bool TProto::Started(TUFRresult& result) {
  return Connected(result) && Done(printer_->CleanUp(true, result), result);
}

bool TProto::FillHardwareInfo(THardware_tag& hardware, TUFRresult& result) {
  // Succeeds even without a printer, leaving the hardware info without the expiry date.
  if (printer_) FillExpiryDate(*printer_, hardware);
  result.Clear();
  return true;
}

bool TProto::GetStatus(TUFRresult& result) {
  return Connected(result) && Done(FillStatus(*printer_, Status(), result), result);
}

bool TProto::GetDocumentData(const TFiscalDocument_Tag& doc, TfpStatus& status,
                             TUFRresult& result) {
  return Connected(result) && Done(ReadFiscalDocument(*printer_, doc, status, result), result);
}

bool TProto::PrintReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) {
  return Connected(result) &&
         Done(tessan::PrintReceipt(*printer_, *unfiscal_, doc, status, result), result);
}

bool TProto::PrintCorrectionReceipt(const TFiscalDocument_Tag& doc, TfpStatus& status,
                                    TUFRresult& result) {
  return Connected(result) &&
         Done(tessan::PrintCorrectionReceipt(*printer_, doc, status, result), result);
}

bool TProto::PrintReport(const TFiscalDocument_Tag& doc, TfpStatus& /*status*/,
                         TUFRresult& result) {
  return Connected(result) && Done(tessan::PrintReport(*printer_, doc, result), result);
}

bool TProto::CashInOut(const TFiscalDocument_Tag& doc, TfpStatus& /*status*/, TUFRresult& result) {
  return Connected(result) && Done(tessan::CashInOut(*printer_, doc, result), result);
}

bool TProto::GetZReportData(std::unique_ptr<TZReportData>& data, TUFRresult& result) {
  return Connected(result) && Done(ReadZReportData(*printer_, data, result), result);
}

bool TProto::CheckMarking(const TFiscalDocument_Tag& doc, TfpStatus& status, TUFRresult& result) {
  return Connected(result) && Done(CheckItemMarking(*printer_, doc, status, result), result);
}

bool TProto::MenuOperation(const TMenuOperation& item, TMenuOperationResult& /*reply*/,
                           TUFRresult& result) {
  if (!Connected(result)) return false;
  // A parameter that is not an integer becomes -1 and falls to the unsupported case.
  const int64_t action = ParseInt64(item.parameter).value_or(-1);
  bool ok = false;
  switch (action) {
    case kMenuOfdStatusReport:
      // As every document, the reports begin with the printer cleaned up.
      ok = printer_->CleanUp(false, result) &&
           PrintOfdStatusReport(*printer_, kMenuSettlementsReportFingerprint, result);
      break;
    case kMenuTaxReport:
      // Unlike the other two items, the tax report is sent without a clean-up first.
      ok = printer_->Execute(cmd::k43_TAX_REPORT, result);
      break;
    case kMenuZReport:
      ok = printer_->CleanUp(false, result) &&
           TakeZReport(*printer_, TOperator_Tag(TBinding::Absent("Operator", nullptr)),
                       kMenuZReportFingerprint, result);
      break;
    default:
      result.Set(kLogicError, "Unsupported menu item with parameter " + item.parameter);
      break;
  }
  // Every failed item, the unsupported one included, shows the result's message in a dialog
  // without Cancel.
  if (!ok) printer_->ShowMessage("Error", result.Message(), false);
  return Done(ok, result);
}

TProtoClass TessanProtoClass() {
  TProtoClass c = BaseProtoClass();
  // The lowest host interface protocol version the driver accepts, and the
  // depth of the error history it keeps per device.
  c.requiredProtocolVersion = 32;
  c.errorsHistoryDepth = 10;
  // Builds TProto with the constructor's default link factory. When that factory is empty,
  // Construct opens the link through Connect.
  c.create = [](TParameters& p, TUFRresult& r, TLog& l, TCallBacks& cb, platform::Clock& clock) {
    return std::make_unique<TProto>(p, r, l, cb, clock);
  };
  return c;
}

}  // namespace tessan
