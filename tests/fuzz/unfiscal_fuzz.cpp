// Fuzz target for non-fiscal printing: arbitrary bytes loaded as the
// non-fiscal document and printed through the whole printing path against
// a printer that refuses now and then, with a stand-in barcode generator
// whose pictures take the sizes asked for (or wrong ones). Time is virtual;
// every wait must end, nothing may be written past a picture.
//
// Input: byte 0 seeds the printer's refusals and the generator's mistakes;
// the rest is the document.
#include <cstdint>
#include <memory>
#include <string>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/link/LowLvl.h"
#include "Tessan.drv/proto/BarcodeGenerator.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "base/Errors.h"
#include "fpCommon/document/Unfiscal.h"
#include "fpCommon/host/CallBacks.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

#include "FuzzClock.h"

namespace {

using namespace tessan;

using fuzz::FuzzClock;

uint32_t g_seed = 1;
uint32_t Next() {
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 16;
}

// Answers every command, refusing about one in eight; the state queries
// report an idle printer without a document.
class RefusingLink final : public TLowLvl {
 public:
  RefusingLink(TLog& log, FuzzClock& clock) : TLowLvl(0, log, 30, clock, nullptr) {}
  bool SendRecv(const Bytes&, TUFRresult& result) override {
    Bytes answer(64, 0);
    answer[1] = 30;
    answer[14] = 4;     // mode: shift closed
    answer[10] = 0x01;  // D1: printing finished
    answer[24] = 5;
    answer[25] = 12;
    answer[26] = 26;
    const uint32_t code = CommandCode();
    if (code != cmd::k11_GET_STATE && code != cmd::kFF01_GET_FN_STATUS && Next() % 8 == 0) {
      answer = {0x37};
    }
    SetAnswer(answer);
    result.Clear();
    return true;
  }
};

// Pictures of the requested size, or of a size that does not match the
// bytes given.
int32_t BCG_CALL FuzzGenerate(BarCodeRequest* request, BarCodeReply* reply) {
  const uint32_t r = Next();
  if (r % 11 == 0) return static_cast<int32_t>(r % 200);
  if (r % 7 == 0) request->Width += static_cast<int32_t>(r % 64);
  if (r % 5 == 0) request->Height = static_cast<int32_t>(r % 3000);
  const int64_t stride = (static_cast<int64_t>(request->Width) + 7) / 8;
  const int64_t needed = stride * request->Height;
  if (reply->Picture == nullptr) {
    reply->Length = static_cast<uint32_t>(needed < 0 ? 0 : needed) - (r % 3 == 0 ? 1 : 0);
    return 0;
  }
  for (uint32_t i = 0; i < reply->Length; ++i)
    reply->Picture[i] = static_cast<uint8_t>(i * 37);
  return 0;
}

class FuzzGenerator final : public TBarcodeGenerator {
 public:
  FuzzGenerator() : TBarcodeGenerator("") {}

 protected:
  bool Load(BarCodeGenerate_t& entry, TUFRresult&) override {
    entry = &FuzzGenerate;
    return true;
  }
  void Release() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_seed = data[0] + 1u;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  const TUnfiscal doc(text, error);
  if (!error.empty()) return 0;

  FuzzClock clock;
  std::unique_ptr<TLog> log = TLog::InMemory(5, clock);
  TCallBacks callbacks(*log);
  // Read-only to the printing code, so parsed once for every input.
  static TParameters parameters(
      "<x><P><UnfiscLinesBetweenDelay>1</UnfiscLinesBetweenDelay></P></x>", DriverParameterTable(),
      error);
  RefusingLink link(*log, clock);
  TUFRresult own;
  TUFRresult result;
  TPrinter printer(link, *log, callbacks, clock, parameters, own);
  printer.Settings().lineLength = 32;
  printer.Settings().boldLineLength = 16;
  printer.Settings().defaultFont = static_cast<int32_t>(data[0] % 3) - 1;
  TUnfiscalPrinter unfiscal(printer, std::make_unique<FuzzGenerator>());
  try {
    unfiscal.Print(doc.Root(), result);
    // The same block as a fiscal document prints it, after a first use.
    unfiscal.StartDocument();
    unfiscal.PrintBlock(doc.Root(), result);
    unfiscal.PrintLine(text.substr(0, 64), result);
  } catch (const TException&) {
    // Converter failures (a wrong enumeration text, bad Base64) are the
    // document's errors, reported as such by the device.
  }
  // Bounded waits: the longest document's sleeps are its Waits, delays and
  // the cut's polling.
  if (clock.MonotonicMs() > 1000LL * 60 * 60 * 24) __builtin_trap();
  return 0;
}
