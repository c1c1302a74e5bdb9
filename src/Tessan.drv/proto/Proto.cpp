#include "Tessan.drv/proto/Proto.h"

#include <algorithm>
#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/link/LowLvlCOM.h"
#include "Tessan.drv/link/LowLvlTCP.h"
#include "fpCommon/base/Encoding.h"
#include "fpCommon/base/Text.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"

namespace tessan {
namespace {

constexpr std::array<const char*, kFfdVersionCount> kFfdNames = {"1.0 Beta", "1.0 New", "1.05",
                                                                 "1.1", "1.2"};

constexpr std::array<const char*, 11> kLanguageNames = {
    "русский",    "английский", "эстонский",  "казахский",   "белорусский", "армянский",
    "грузинский", "украинский", "киргизский", "туркменский", "молдавский"};

constexpr std::array<int64_t, 10> kBaudRates = {2400,  4800,   9600,   19200,  38400,
                                                57600, 115200, 230400, 460800, 921600};

// The service menu: operation identifiers the host sends back.
struct MenuEntry {
  const char* caption;
  const char* operationId;
};
constexpr std::array<MenuEntry, 3> kMenu = {{
    {"Print OFDStatus Report", "{b13127e6-c6ce-11e6-955c-7b3d5fe23b9f}"},
    {"Print Tax Report", "{CC1D52DE-6E60-4F9C-B857-C9B65416CB66}"},
    {"Print Z-report", "{1223134F-1398-4972-AB0B-2CDE9E639EAA}"},
}};

// "COM3" or "3".
std::optional<int64_t> PortNumber(std::string_view text) {
  if (AsciiIStartsWith(text, "COM")) text.remove_prefix(3);
  return ParseInt64(text);
}

}  // namespace

const char* FfdVersionName(uint8_t index) {
  return index < kFfdNames.size() ? kFfdNames[index] : "?";
}

std::string TProto::CheckLimits(const std::string& name, int64_t value, int64_t minimum,
                                int64_t maximum) {
  if (value >= minimum && value <= maximum) return {};
  return Format("Invalid %s value %lld, must be in limits [%lld...%lld]", name.c_str(),
                static_cast<long long>(value), static_cast<long long>(minimum),
                static_cast<long long>(maximum));
}

TProto::TProto(TParameters& parameters, TUFRresult& callerResult, TLog& log, TCallBacks& callbacks,
               platform::Clock& clock, LinkFactory linkFactory)
    : TBaseProto(parameters, callerResult, log, callbacks, clock) {
  if (callerResult.Code() != 0) return;
  if (Construct(callerResult, linkFactory)) callerResult.Set(kOk);
}

TProto::~TProto() = default;

bool TProto::Construct(TUFRresult& result, const LinkFactory& linkFactory) {
  serialSource_ = static_cast<int32_t>(parameters_.GetParam(kUseFnSerial).IntegerOr(0));
  cashierNamePrefix_ = parameters_.GetParam(kCashierNamePrefix).Text();
  suppressItemKindLine_ = parameters_.GetParam(kDoNotPrintTag1212).IntegerOr(1) != 0;
  unfiscalLineDelay_ =
      static_cast<int32_t>(parameters_.GetParam(kUnfiscLinesBetweenDelay).IntegerOr(0));
  vat57Supported_ = false;
  vat22Supported_ = false;

  if (linkFactory) {
    link_ = linkFactory(parameters_, log_, result);
    if (!link_) return false;
  } else if (!Connect(result)) {
    return false;
  }
  if (!ReadDeviceType(result)) return false;
  if (!ReadFfdVersion(result)) return false;
  ReadFirmwareAndClock();
  return true;
}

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
    link_ = std::make_unique<TLowLvlCOM>(static_cast<int>(*port), static_cast<uint8_t>(protocol),
                                         log_, password, static_cast<int>(baud), clock_);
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
    link_ = std::make_unique<TLowLvlTCP>(address, static_cast<uint8_t>(protocol), log_, password,
                                         static_cast<uint16_t>(port), clock_);
    return true;
  }
  result.Set(kAssertInvalidXMLInitializationParams,
             Format("PhysicalLayer: %lld", static_cast<long long>(layer)));
  return false;
}

bool TProto::Execute(uint32_t code, const Bytes& parameters, TUFRresult& result) {
  return link_->SendCommand(code, parameters, result);
}

bool TProto::ReadTable(uint8_t table, uint16_t row, uint8_t field, Bytes& value,
                       TUFRresult& result) {
  Bytes params{table};
  AppendLE(params, row, 2);
  params.push_back(field);
  if (!Execute(cmd::k1F_GET_TABLE, params, result)) return false;
  const Bytes& answer = link_->Answer();
  value.assign(answer.size() > 1 ? answer.begin() + 1 : answer.end(), answer.end());
  return true;
}

bool TProto::ReadDeviceType(TUFRresult& result) {
  if (!Execute(cmd::kFC_GET_DEVICE_TYPE, {}, result)) return false;
  const uint8_t type = link_->bGetAnswData(1);
  const uint8_t subtype = link_->bGetAnswData(2);
  const uint8_t version = link_->bGetAnswData(3);
  const uint8_t subversion = link_->bGetAnswData(4);
  const uint8_t model = link_->bGetAnswData(5);
  const uint8_t language = link_->bGetAnswData(6);
  const Bytes raw = link_->sGetAnswData(7, 100);
  std::string name(raw.begin(), raw.end());
  while (!name.empty() && name.back() == '\0')
    name.pop_back();
  const std::string languageName =
      language < kLanguageNames.size() ? kLanguageNames[language] : std::to_string(language);
  log_.Writef(kLogAlways,
              "Device(Name: %s, Type: %d, SubType: %d, Protocol{Version: %d, SubVersion: %d}, "
              "Model: %d, Lang: %s)",
              Cp1251ToUtf8(name).c_str(), type, subtype, version, subversion, model,
              languageName.c_str());
  return true;
}

bool TProto::ReadFfdVersion(TUFRresult& result) {
  ffdVersion_ = 4;
  Bytes value;
  if (!ReadTable(17, 1, 17, value, result)) return false;
  if (!value.empty()) {
    log_.Writef(kLogAlways, "Received from device (Table 17 row 1 field 17): %d", value[0]);
    if (value[0] < kFfdVersionCount) ffdVersion_ = value[0];
  } else {
    log_.Write(kLogAlways, "Receiving from device (Table 17 row 1 field 17) answer is too short");
  }
  log_.Write(kLogAlways, std::string("FFD version ") + FfdVersionName(ffdVersion_));
  return true;
}

bool TProto::QueryState(TUFRresult& result) {
  bool ok = Execute(cmd::k11_GET_STATE, {}, result);
  if (ok) {
    documentNumber_ = link_->wGetAnswData(10);
    flags_ = link_->wGetAnswData(12);
    mode_ = link_->bGetAnswData(14);
    submode_ = link_->bGetAnswData(15);
    serialNumber_ = std::to_string(link_->dwGetAnswData(31));
    lastClosedShift_ = link_->wGetAnswData(35);
    if (const auto time = link_->GetAnswDateTime(24, true)) {
      deviceTime_ = *time;
    } else {
      result.Set(kLogicError, "TryEncodeDateTime failed", "TProto.FR_11_GetState");
      ok = false;
    }
  }
  if (!ok) log_.Write(kLogWarning, result.FullText());
  return ok;
}

void TProto::ReadFirmwareAndClock() {
  TUFRresult& own = OwnResult();
  if (!QueryState(own)) {
    // A printer error here is kept for the record; start-up goes on.
    if (own.Code() == kLogicError && own.Operation() != "TProto.FR_11_GetState") {
      own.SetOperation("FR_11_GetState");
    }
    return;
  }
  const Bytes version = link_->sGetAnswData(2, 2);
  const std::string versionText = version.size() == 2
                                      ? std::string(1, static_cast<char>(version[0])) + "." +
                                            std::string(1, static_cast<char>(version[1]))
                                      : std::string();
  const uint16_t build = link_->wGetAnswData(4);
  std::string date;
  if (const auto firmwareDate = link_->GetAnswDate(6)) {
    date = FormatDateTime("dd.mm.yyyy", *firmwareDate);
  } else {
    date = "?? " + HexDump(link_->sGetAnswData(6, 3));
  }
  log_.Writef(kLogAlways, "ПО_ККТ[Версия: %s, Сборка: %u, Дата: %s]", versionText.c_str(), build,
              date.c_str());
  if (const auto clock = link_->GetAnswDateTime(24, true)) {
    log_.Writef(kLogAlways, "Дата_Время_ККТ[%s]",
                FormatDateTime("dd.mm.yyyy hh:nn:ss", *clock).c_str());
  }
}

void TProto::GetOptions(TOptionSet& options) {
  TUFRresult& own = OwnResult();
  options = 0;
  for (int option :
       {0, 2, 3, 4, 5, 6, 7, 8, 11, 12, 15, 16, 19, 20, 23, 26, 27, 29, 32, 33, 47, 52}) {
    options |= OptionBit(option);
  }
  if (ffdVersion_ < 3) options |= OptionBit(45);
  if (ffdVersion_ >= 4) options |= OptionBit(50);
  if (ffdVersion_ >= 3) options |= OptionBit(51);
  if (!link_) return;
  link_->SendCommand(cmd::kF7_EXTENDET_QUERY, {}, own);  // its outcome does not matter
  Bytes value;
  if (!ReadTable(1, 1, 2, value, own)) return;
  if (!value.empty() && value[0] != 0) options |= OptionBit(13);
  // The value travels as text, padded with zero bytes.
  std::string text(value.begin(), value.begin() + std::min<size_t>(value.size(), 8));
  text = std::string(TrimControl(text.substr(0, text.find('\0'))));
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

bool TProto::OpenDrawer(int32_t drawerNum, TUFRresult& result) {
  const std::string error = CheckLimits("DrawerNum", drawerNum, 0, 1);
  if (!error.empty()) {
    result.Set(kLogicError, error);
    return false;
  }
  if (!Execute(cmd::k28_OPEN_DRAWER, {static_cast<uint8_t>(drawerNum)}, result)) return false;
  result.Set(kOk);
  return true;
}

TProtoClass TessanProtoClass() {
  TProtoClass c = BaseProtoClass();
  // The lowest host interface protocol version the driver accepts, and the
  // depth of the error history it keeps per device.
  c.requiredProtocolVersion = 32;
  c.errorsHistoryDepth = 10;
  c.create = [](TParameters& p, TUFRresult& r, TLog& l, TCallBacks& cb) {
    return std::make_unique<TProto>(p, r, l, cb);
  };
  return c;
}

}  // namespace tessan
