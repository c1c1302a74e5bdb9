/*
 * Checks a marked item's code with the fiscal storage and turns the answer into a verdict and a
 * readable report. CheckMarkingOnline sends the code as Base64 text in one check request. It then
 * reads the answer's check result, the online answer count and the goods-check bits through the
 * MarkingCheckAnswer layout, and logs the report that Report builds from the same answer.
 * CheckFractionalQuantity is a separate gate that refuses a fractional package quantity on storage
 * versions below FFD 1.2.
 */
#include "Tessan.drv/proto/Marking.h"

#include <array>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/proto/Printer.h"
#include "base/Text.h"
#include "fpCommon/document/ReceiptTags.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// The device error of a code the storage cannot parse, and its advisory text.
constexpr uint8_t kNotRecognised = 0xD3;
// The advisory goes back with verdict 3 (not checked) instead of the generic failure, so the host
// can tell an unparseable code from a failed command.
constexpr const char* kNotRecognisedText = "Код товара не распознан";
// Limit on the Base64 text's length, not on the raw marking bytes; a longer code is refused before
// anything is sent.
constexpr size_t kMaxCodeLength = 255;

using layout::MarkingCheckAnswer;
using layout::MarkingCheckRequest;
using CheckAnswer = AnswerReader<MarkingCheckAnswer>;

// Tag 2004: checked by the storage with the verification key, result positive.
constexpr uint8_t kCheckedPositive = 3;
// Tag 2004 value that CheckMarkingOnline maps to verdict 1 (not valid).
constexpr uint8_t kCheckedNegative = 1;

constexpr std::array<const char*, 5> kNoLocalCheckTexts = {
    "КМ проверен в ФН",
    "КМ данного типа не подлежит проверки в ФН",
    "ФН не содержит ключ проверки кода проверки этого КМ",
    "Проверка невозможна, так как отсутствуют идентификаторы применения GS1 91 и/или 92 или их "
    "формат неверный",
    "Проверка КМ в ФН невозможна по иной причине",
};

constexpr std::array<const char*, 5> kCodeTypeTexts = {
    "Короткий код маркировки",
    "КМ со значением КП длиной 88 символов, подлежащим проверке в ФН",
    "КМ со значением КП длиной 44 символа, не подлежащим проверке в ФН",
    "КМ со значением КП длиной 44 символа, подлежащим проверке в ФН",
    "КМ со значением КП длиной  4 символа, не подлежащим проверке в ФН",
};

// Tag 2106, by bit.
constexpr std::array<const char*, 4> kGoodsCheckBits = {
    "КП КМ проверен ФН",
    "результат проверки КП КМ положительный",
    "статус товара проверен ОИСМ",
    "статус товара у ОИСМ корректен",
};

// Eight digits, most significant bit first, with a trailing "b". For example, 5 gives "00000101b".
std::string ToBinary(uint8_t value) {
  std::string bits;
  for (int bit = 7; bit >= 0; --bit)
    bits += (value >> bit & 1) != 0 ? '1' : '0';
  return bits + "b";
}

// Bounds-checked lookup, so a device value outside the table never indexes past it.
template <size_t N>
const char* NameOf(const std::array<const char*, N>& names, uint8_t value) {
  return value < N ? names[value] : "??";
}

// Adds only the parts the answer holds, going by the online answer count. With count 0 or more
// there are tags 2004 and 2100. From 1 there is the online answer code, from 2 tag 2106, and from
// 3 the server attributes. For example, count 4 dumps the first 2 server attributes (count - 2).
std::string Report(const CheckAnswer& answer, uint8_t count) {
  const uint8_t check = answer.Get<MarkingCheckAnswer::CheckResult>();
  std::string text = "Результаты проверки кода маркировки (КМ):";
  // With no online answer the online answer code field means nothing, so it is left out.
  if (count >= 1) {
    text += "\r\n  Код ответа ФН на команду онлайн-проверки 0x" +
            HexU(answer.Get<MarkingCheckAnswer::OnlineAnswerCode>(), 2);
  }
  text += Format("\r\n  Реквизит \"результат проверки КМ\" (тег 2004) %s: %s, %s",
                 ToBinary(check).c_str(),
                 (check & 0x01) != 0 ? "проверен ФН с использованием КП"
                                     : "не может быть проверен ФН с использованием КП",
                 (check & 0x02) != 0 ? "результат положительный" : "результат отрицательный");
  // Each bit of tag 2004 is decoded on its own: bit 0 means checked with the verification key, bit
  // 1 means a positive result.
  text += std::string("\r\n  Причина не проведения локальной проверки ") +
          NameOf(kNoLocalCheckTexts, answer.Get<MarkingCheckAnswer::NoLocalCheck>());
  text += std::string("\r\n  Реквизит \"тип КМ\" (тег 2100) ") +
          NameOf(kCodeTypeTexts, answer.Get<MarkingCheckAnswer::CodeType>());
  // Each set bit of tag 2106 adds its text in bit order, joined by commas. For example, 0x05 gives
  // the first and third texts.
  if (count >= 2) {
    const uint8_t goods = answer.Get<MarkingCheckAnswer::GoodsCheck>();
    std::string bits;
    for (size_t bit = 0; bit < kGoodsCheckBits.size(); ++bit) {
      if ((goods >> bit & 1) == 0) continue;
      if (!bits.empty()) bits += ", ";
      bits += kGoodsCheckBits[bit];
    }
    text += Format("\r\n  Реквизит \"результат проверки сведений о товаре\" (тег 2106) %s [%s]",
                   ToBinary(goods).c_str(), bits.c_str());
  }
  // Every online answer beyond the second carries server attributes.
  if (count >= 3) {
    text += "\r\n  Список реквизитов ответа сервера : " +
            HexDump(answer.Leading<MarkingCheckAnswer::ServerAttributes>(count - 2u));
  }
  return text;
}

}  // namespace

// ffdVersion is an index in the same order as FfdVersionName. Items with no parts-per-package
// value (zero or below) pass on any version.
bool CheckFractionalQuantity(TPrinter& printer, const TItem_Tag& item, TUFRresult& result) {
  const uint8_t ffd = printer.Settings().ffdVersion;
  if (ffd >= kFfd12 || item.ReadPartsPerPackage() <= 0) return true;
  result.Set(kLogicError,
             Format("На версии ФФД %s ККТ не поддерживается дробное количество товара в позиции "
                    "\"%s\"",
                    FfdVersionName(ffd), item.Name(true).AsUTF8().c_str()));
  return false;
}

// The verdict codes are listed in Marking.h. The command's own error text ends up in the printer's
// own result, and only the verdict's message goes to the caller.
MarkingCheckResult CheckMarkingOnline(TPrinter& printer, const TItem_Tag& item) {
  const TMarkingData_Tag& marking = item.MarkingData();
  const std::string code = marking.Value().AsBase64();
  TUFRresult& own = printer.OwnResult();
  // Empty or over-long codes give verdict 2 without any command being sent.
  if (code.empty()) return {2, "Пустые данные маркировки"};
  if (code.size() > kMaxCodeLength) return {2, "Слишком длинные данные маркировки"};

  // Mode and TLV length are both 0, so the request carries only the code and its length.
  if (!printer.Execute(Request<MarkingCheckRequest>()
                           .Set<MarkingCheckRequest::PlannedStatus>(marking.ReadEstimatedStatus())
                           .Set<MarkingCheckRequest::Mode>(0)
                           .Set<MarkingCheckRequest::CodeLength>(code.size())
                           .Set<MarkingCheckRequest::TlvLength>(0)
                           .Set<MarkingCheckRequest::Code>(code),
                       own)) {
    // DeviceError reads the first byte of the refusal answer; any other refusal, including a link
    // failure, gives verdict 2.
    if (printer.DeviceError() == kNotRecognised) return {3, kNotRecognisedText};
    return {2, own.Message()};
  }

  // The answer is read immediately, while it is still the link's last answer; a later command
  // would replace it.
  const CheckAnswer answer = printer.Answer<MarkingCheckAnswer>();
  const uint8_t check = answer.Get<MarkingCheckAnswer::CheckResult>();
  const uint8_t count = answer.Get<MarkingCheckAnswer::OnlineCount>();
  // The report is logged before the verdict is chosen, so even an inconclusive check leaves its
  // full answer in the log.
  printer.Log().Write(kLogTalk, Report(answer, count));

  // Tag 2106 counts only when at least two online answers came and the online answer code is 0;
  // otherwise goods is taken as 0 and only tag 2004 decides.
  const bool online = count >= 2 && answer.Get<MarkingCheckAnswer::OnlineAnswerCode>() == 0;
  const uint8_t goods = online ? answer.Get<MarkingCheckAnswer::GoodsCheck>() : 0;
  // Valid when tag 2004 is 3, or when online bits 0 and 1 of tag 2106 are both set. For example,
  // goods 0x0F gives 0x03, so the code is valid.
  if (check == kCheckedPositive || (online && (goods & 0x03) == 0x03)) {
    return {0, "проверка пройдена, маркировка валидная"};
  }
  // Not valid when tag 2004 is 1, or when online bit 0 is set without bit 1. For example, goods
  // 0x05 gives 0x01.
  if (check == kCheckedNegative || (online && (goods & 0x03) == 0x01)) {
    return {1, "проверка пройдена, маркировка не валидная"};
  }
  // Every other combination gives verdict 3, for example tag 2004 = 0 with no usable online
  // answer.
  return {3, "проверка не пройдена"};
}

}  // namespace tessan
