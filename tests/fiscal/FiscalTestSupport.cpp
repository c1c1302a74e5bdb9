#include "FiscalTestSupport.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "fpCommon/base/Encoding.h"
#include "fpCommon/base/Text.h"
#include "support/LoadedDriver.h"

namespace tessan::test {
namespace {

std::mutex dialogLock;
DialogAnswer dialogAnswer;
std::atomic<int> dialogsShown{0};

std::string ShortText(const uint8_t* text) {
  return Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(text) + 1, text[0]));
}

void UFR_STDCALL OnDialog(void*, int32_t, int32_t, int32_t, UFRDialogInfo* info) {
  if (info == nullptr) return;
  ++dialogsShown;
  DialogAnswer answer;
  {
    std::lock_guard<std::mutex> lock(dialogLock);
    answer = dialogAnswer;
  }
  info->Result = answer ? answer(ShortText(info->Title)) : UFR_MR_OK;
}

std::string Attribute(const std::string& xml, const std::string& name) {
  const std::string key = name + "=\"";
  const size_t at = xml.find(key);
  if (at == std::string::npos) return {};
  const size_t end = xml.find('"', at + key.size());
  std::string value = xml.substr(at + key.size(), end - at - key.size());
  for (size_t amp; (amp = value.find("&amp;")) != std::string::npos;)
    value.replace(amp, 5, "&");
  return value;
}

}  // namespace

bool DriverLoaded(std::string& error) {
  return LoadedExports(error) != nullptr;
}

std::unique_ptr<Emulator> StartPrinter(std::string& error, bool serialLine) {
  if (!DriverLoaded(error)) return nullptr;
  Emulator::Options options;
  options.pty = serialLine;
  auto emu = Emulator::Start(options, error);
  if (emu) emu->Control("reset state");
  return emu;
}

const host::DriverExports& Exports() {
  return TheDriver().x();
}

void SetDialogAnswer(DialogAnswer answer) {
  std::lock_guard<std::mutex> lock(dialogLock);
  dialogAnswer = std::move(answer);
}

int DialogsShown() {
  return dialogsShown.load();
}

Device::Device(int32_t number, const std::string& config) : number_(number) {
  initCode_ = Exports().InitXML(number, config.c_str(), OnDialog, nullptr, nullptr);
}

Device::~Device() {
  Exports().Done(number_);
}

Reply Device::LastError() {
  UFRLastLogicError e;
  std::memset(&e, 0, sizeof e);
  Exports().GetLastLogicError(number_, &e);
  Reply r;
  r.code = e.ResultCode;
  r.message.assign(reinterpret_cast<const char*>(e.MessageUtf8) + 1, e.MessageUtf8[0]);
  return r;
}

Reply Device::Fiscal(const std::string& xml) {
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  UFRStatus status;
  std::memset(&status, 0, sizeof status);
  status.Size = UFR_STATUS_SIZE;
  status.XMLBuffer = buffer.data();
  status.XMLBufferSize = static_cast<int32_t>(buffer.size());
  uint32_t filled = 0;
  const int32_t code = Exports().FiscalDocument(number_, xml.c_str(), &status, &filled);
  Reply r = LastError();
  r.code = code;
  r.xml = buffer.data();
  return r;
}

Reply Device::ZReportData() {
  std::vector<char> buffer(UFR_REPLY_BUFFER_SIZE, '\0');
  int32_t size = static_cast<int32_t>(buffer.size());
  const int32_t code = Exports().GetZReportData(number_, buffer.data(), &size);
  Reply r = LastError();
  r.code = code;
  r.xml = buffer.data();
  return r;
}

std::string RouteName(const Route& route) {
  return std::string(route.transport == Transport::kTcp ? "Tcp" : "Serial") +
         (route.protocol == 0 ? "Old" : "Alternative");
}

std::string Config(const Emulator& emu, const Route& route, const TempDir& logs,
                   const std::string& extra) {
  const std::string link = route.transport == Transport::kTcp ? emu.TcpParameters(route.protocol)
                                                              : emu.ComParameters(route.protocol);
  return "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" + logs.Path() +
         "</LogsFolderPath>" + link + extra + "</Parameters></xmlConfig>";
}

std::string Item(const std::string& name, int64_t quantity, int64_t price, int64_t value,
                 const std::string& attributes, const std::string& inner) {
  return Format(R"(<Item Name="%s" Quantity="%lld" PricePerOne="%lld" Value="%lld" )"
                R"(Department="1" %s>)",
                name.c_str(), static_cast<long long>(quantity), static_cast<long long>(price),
                static_cast<long long>(value), attributes.c_str()) +
         inner + R"(<Taxes><Tax TaxRateIndex="1"/></Taxes></Item>)";
}

std::string Discount(int64_t value, const std::string& name) {
  return Format(R"(<Discounts><Discount Name="%s" Value="%lld"/></Discounts>)", name.c_str(),
                static_cast<long long>(value));
}

std::string Payment(int typeIndex, int64_t value, const std::string& name) {
  return Format(R"(<Payment Name="%s" TypeIndex="%d" Value="%lld"/>)", name.c_str(), typeIndex,
                static_cast<long long>(value));
}

std::string Receipt(const std::string& items, const std::string& payments,
                    const std::string& docType, const std::string& extra,
                    const std::string& receiptAttributes) {
  return R"(<FiscalDocument DocType=")" + docType +
         R"("><Header><Operator Name="Кассир Иванова"/></Header><Receipt)" + receiptAttributes +
         "><Items>" + items + "</Items>" + extra + "<Payments>" + payments +
         "</Payments></Receipt></FiscalDocument>";
}

std::string Report(const std::string& type) {
  return R"(<FiscalDocument DocType="Report"><Header><Operator Name="Кассир Иванова"/>)"
         R"(</Header><Report ReportType=")" +
         type + R"("/></FiscalDocument>)";
}

std::string CashInOut(int64_t value) {
  return Format(R"(<FiscalDocument DocType="CashInOut"><Header><Operator Name="Кассир"/>)"
                R"(</Header><Payment Name="Наличные" TypeIndex="1" Value="%lld"/>)"
                R"(</FiscalDocument>)",
                static_cast<long long>(value));
}

std::string QrText(const std::string& replyXml) {
  return Attribute(replyXml, "GlobalId");
}

std::string QrOfJournal(const JournalDocument& doc, const std::string& fnNumber, int operation) {
  // The journal's time is yyyy-mm-ddThh:nn; the storage keeps minutes.
  const std::string& t = doc.time;
  const std::string when = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "T" +
                           t.substr(11, 2) + t.substr(14, 2) + "00";
  return "t=" + when + "&s=" + doc.Field("total") + "&fn=" + fnNumber +
         Format("&i=%u&fp=", doc.number) + doc.Field("fp") + Format("&n=%d", operation);
}

std::vector<JournalDocument> NewDocuments(Emulator& emu, size_t before, const std::string& kind) {
  std::vector<JournalDocument> found;
  const std::vector<JournalDocument> all = ReadJournal(emu);
  for (size_t i = before; i < all.size(); ++i) {
    if (kind.empty() || all[i].kind == kind) found.push_back(all[i]);
  }
  return found;
}

}  // namespace tessan::test
