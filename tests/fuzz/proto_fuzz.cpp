// Fuzz target for the protocol code's reading of answers: a printer whose
// every answer comes from the input runs the start-up readings, the status
// sources, the print wait and clean-up, stored-document reading, marking
// checks, a receipt and the Z report figures. A short or strange answer
// may fail the operation (an internal error for a short answer), never read
// past the answer or loop without end. Time is virtual.
//
// Input: byte 0 chooses the operation; then each command's answer as a
// length byte followed by that many bytes (error code first). When the
// input is used up the printer stops answering.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/FiscalStorage.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Receipt.h"
#include "Tessan.drv/proto/Reports.h"
#include "Tessan.drv/proto/StartUp.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "base/Errors.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/InitReply.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

#include "FuzzClock.h"

namespace {

using namespace tessan;

using fuzz::FuzzClock;

class AnswerStream final : public TLowLvl {
 public:
  AnswerStream(TLog& log, platform::Clock& clock, const uint8_t* data, size_t size)
      : TLowLvl(0, log, 30, clock, nullptr), data_(data), size_(size) {}
  bool SendRecv(const Bytes&, TUFRresult& result) override {
    if (pos_ >= size_) {
      result.Set(kLowAnswerTimeout, "NOANSW");
      return false;
    }
    const size_t length = data_[pos_++];
    const size_t take = length < size_ - pos_ ? length : size_ - pos_;
    SetAnswer(Bytes(data_ + pos_, data_ + pos_ + take));
    pos_ += take;
    result.Clear();
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

constexpr const char* kReceipt =
    R"(<FiscalDocument DocType="Receipt"><Header><Operator Name="К" TaxPayerIdNum="500100732259"/>)"
    R"(</Header><Receipt TaxType="0"><Items><Item Name="Чай" Quantity="3000" PricePerOne="3400")"
    R"( Value="10000" ItemKind="33"><Taxes><Tax TaxRateIndex="1"/></Taxes>)"
    R"(<MarkingData Value="MDEwNDYwNzQyODc5ODk1NzIx"/></Item></Items><Payments>)"
    R"(<Payment Name="Н" TypeIndex="1" Value="10000"/></Payments></Receipt></FiscalDocument>)";

constexpr const char* kGetData =
    R"(<FiscalDocument DocType="GetDocumentData"><GetData FiscDocNumber="7"/></FiscalDocument>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t operation = data[0] % 7;
  FuzzClock clock;
  auto log = TLog::InMemory(kLogWarning, clock);
  // The device collects every line, whatever its level, into the log's init
  // block only while it starts up. Outside the start-up readings the block
  // is closed, so that a line the warning level filters out costs a
  // comparison instead of a formatted, time-stamped copy.
  if (operation != 1) log->EndInitBlock();
  TCallBacks callbacks(*log);
  std::string error;
  static TParameters parameters("<x><P><UseFnSerial>2</UseFnSerial></P></x>",
                                DriverParameterTable(), error);
  TUFRresult own;
  TUFRresult result;
  AnswerStream link(*log, clock, data + 1, size - 1);
  TPrinter printer(link, *log, callbacks, clock, parameters, own);
  TfpStatus status(*log, clock);
  try {
    switch (operation) {
      case 0:
        status.ResetRequests(0xFFFFFFFF);
        FillStatus(printer, status, result);
        break;
      case 1: {
        ReadLineLengths(printer);
        ReadRegistration(printer);
        ReadDefaultTaxation(printer, result);
        SeparateAdministratorPassword(printer, result);
        ReadVatCapabilities(printer);
        THardware_tag hardware;
        FillExpiryDate(printer, hardware);
        break;
      }
      case 2:
        printer.CleanUp(true, result);
        break;
      case 3: {
        TFiscalDocument doc(kGetData, error);
        ReadFiscalDocument(printer, doc.Root(), status, result);
        break;
      }
      case 4: {
        TFiscalDocument doc(kReceipt, error);
        CheckItemMarking(printer, doc.Root(), status, result);
        break;
      }
      case 5: {
        printer.Settings().vat22Supported = true;
        TUnfiscalPrinter blocks(printer);
        TFiscalDocument doc(kReceipt, error);
        PrintReceipt(printer, blocks, doc.Root(), status, result);
        break;
      }
      default: {
        std::unique_ptr<TZReportData> zdata;
        ReadZReportData(printer, zdata, result);
        break;
      }
    }
  } catch (const TException&) {
    // A short answer is an internal error of the operation, as designed.
  }
  return 0;
}
