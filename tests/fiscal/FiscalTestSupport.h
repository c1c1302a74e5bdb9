// Receipts, reports and lost answers as a host sees them: the driver loaded
// at run time (libTessan.so, or Tessan.dll under wine) and driven through
// its exports against the virtual printer, whose journal says what was
// fiscalised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loader/DriverLoader.h"
#include "support/Emulator.h"
#include "support/Journal.h"
#include "support/TestSupport.h"
#include "ufr.h"

namespace tessan::test {

// The driver, loaded once for the whole program.
const host::DriverExports& Exports();
bool DriverLoaded(std::string& error);

// The driver loaded and a virtual printer of the test's own in its factory
// state, on TCP and (with a serial line) a pseudo-terminal; nullptr with the
// reason when either is missing.
std::unique_ptr<Emulator> StartPrinter(std::string& error, bool serialLine = true);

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

// One device of the driver, opened with a configuration and closed at the end.
class Device {
 public:
  Device(int32_t number, const std::string& config);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int32_t InitCode() const { return initCode_; }
  Reply Fiscal(const std::string& xml);
  Reply ZReportData();
  Reply LastError();

 private:
  int32_t number_;
  int32_t initCode_;
};

// Transports and framings the driver can reach the printer by.
enum class Transport { kTcp, kSerial };
struct Route {
  Transport transport = Transport::kTcp;
  int protocol = 0;  // 0 old, 1 alternative
};
std::string RouteName(const Route& route);

// A configuration for the route; `extra` goes inside <Parameters>.
std::string Config(const Emulator& emu, const Route& route, const TempDir& logs,
                   const std::string& extra = "");

// Documents as the host writes them. Money in kopecks, quantities in
// thousandths.
std::string Item(const std::string& name, int64_t quantity, int64_t price, int64_t value,
                 const std::string& attributes = "", const std::string& inner = "");
std::string Discount(int64_t value, const std::string& name = "Скидка");
std::string Payment(int typeIndex, int64_t value, const std::string& name = "Оплата");
std::string Receipt(const std::string& items, const std::string& payments,
                    const std::string& docType = "Receipt", const std::string& extra = "",
                    const std::string& receiptAttributes = R"( TaxType="0")");
std::string Report(const std::string& type);
std::string CashInOut(int64_t value);

// The GlobalId of the fiscal document return: the fiscal QR text.
std::string QrText(const std::string& replyXml);
// The QR text the printer's journal entry of a receipt stands for.
std::string QrOfJournal(const JournalDocument& doc, const std::string& fnNumber, int operation);

// Journal entries of one kind made after `before` documents.
std::vector<JournalDocument> NewDocuments(Emulator& emu, size_t before, const std::string& kind);

}  // namespace tessan::test
