#include "Tessan.drv/proto/Receipt.h"

#include <exception>
#include <optional>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/proto/BlockPrinter.h"
#include "Tessan.drv/proto/Ofd.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/ReceiptClose.h"
#include "Tessan.drv/proto/ReceiptItems.h"
#include "Tessan.drv/proto/Settlement.h"
#include "Tessan.drv/proto/Shift.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/fiscal/TagCatalogue.h"
#include "fpCommon/fiscal/TlvPack.h"
#include "fpCommon/fiscal/TlvTag.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// The operation sign of a receipt: the type byte that opens it and the
// operation type of its items (also the n of the fiscal QR text).
struct ReceiptType {
  uint8_t openByte;
  uint8_t operation;
};
constexpr ReceiptType kSale{0x00, 1};
constexpr ReceiptType kSaleReturn{0x02, 2};
constexpr ReceiptType kCorrectionSale{0x80, 1};
constexpr ReceiptType kCorrectionReturn{0x82, 2};
// The open byte of a correction receipt.
constexpr uint8_t kCorrectionFlag = 0x80;

// Custom properties of the header.
constexpr const char* kElectronicOnly = "{2A8EF470-821B-43B6-B16E-2517DDD1F768}";
constexpr const char* kBuyerContact = "{44727918-5294-40F8-9FF8-65270A8E2C9C}";
constexpr const char* kBuyerContactSpare = "{A598C6FD-E347-414C-8E40-E5B846973ACF}";

// Settings table 17, row 1.
constexpr uint8_t kSettingsTable = 17;
constexpr uint8_t kMarkingModeField = 41;
constexpr uint8_t kTwentyPercentField = 71;

// Fiscal data tags.
constexpr uint16_t kBuyerNameTag = 1227;
constexpr uint16_t kBuyerInnTag = 1228;
constexpr uint16_t kBuyerAddressTag = 1254;
constexpr uint16_t kBuyerTag = 1256;
constexpr uint16_t kBuyerContactTag = 1008;
constexpr uint16_t kReceiptAttributeTag = 1192;
constexpr uint32_t kDocumentRoot = 1;

constexpr size_t kBuyerNameMax = 250;
constexpr size_t kBuyerContactMax = 64;
constexpr size_t kOrderNumberMax = 32;
constexpr uint8_t kBadParameters = 0x33;
// The agent's fee is always named on the receipt.
constexpr int64_t kKindAgentFee = 11;

using layout::OpenReceiptRequest;
using layout::SubtotalAnswer;

bool ReceiptTypeOf(const TFiscalDocument_Tag& doc, ReceiptType& type, TUFRresult& result) {
  const int32_t docType = doc.DocType().AsDocType();
  switch (docType) {
    case kDocReceipt:
    case kDocInvoice:
    case kDocReturnDeletion:
      type = kSale;
      return true;
    case kDocDeletion:
    case kDocReturnReceipt:
    case kDocReturn:
      type = kSaleReturn;
      return true;
    case kDocCorrectionReceipt2: {
      // A missing tag is as unsupported as a wrong one.
      const std::string sign = doc.FFD(true).FindTag(kCalculationSignTag, true).AsUTF8();
      if (sign == "1" || sign == "2") {
        type = sign == "1" ? kCorrectionSale : kCorrectionReturn;
        return true;
      }
      result.Set(kLogicError, "Unsupported Tag 1054 value: " + sign);
      return false;
    }
    default:
      result.Set(kLogicError,
                 "Unsupported fiscal document type: " + std::string(DocTypeName(docType)));
      return false;
  }
}

void WriteSetting(TPrinter& printer, uint8_t field, uint8_t value) {
  TUFRresult ignored;
  printer.WriteField(kSettingsTable, 1, field, {value}, ignored);
}

// Tags 1227, 1228 and 1254 of the buyer: separate below FFD 1.2, one
// structure from it. Failures leave the receipt going.
void SendBuyer(TPrinter& printer, const TFiscalDocument_Tag& doc) {
  const TInvoice_Tag* invoice = doc.Invoice(true).IsAbsent() ? nullptr : &doc.Invoice(true);
  if (invoice == nullptr) return;
  const std::string name = invoice->Name(true).AsUTF8();
  const std::string inn = invoice->INN(true).AsUTF8();
  const std::string address = invoice->Address(true).AsUTF8();
  TUFRresult& own = printer.OwnResult();
  if (printer.Settings().ffdVersion < kFfd12) {
    if (!name.empty()) printer.SendTextAttribute(kBuyerNameTag, kBuyerNameMax, name, false, own);
    if (!inn.empty()) printer.SendTextAttribute(kBuyerInnTag, kInnWidth, inn, true, own);
    return;
  }
  std::string buyer;
  if (!name.empty()) buyer += PackTLV(kBuyerNameTag, Utf8ToCp866(name));
  if (!inn.empty()) {
    std::string padded = Utf8ToCp866(inn);
    if (padded.size() < kInnWidth) padded.resize(kInnWidth, ' ');
    buyer += PackTLV(kBuyerInnTag, padded);
  }
  if (!address.empty()) buyer += PackTLV(kBuyerAddressTag, Utf8ToCp866(address));
  if (!buyer.empty()) printer.SendAttribute(kBuyerTag, buyer, own);
}

// The buyer's telephone or e-mail, printed and sent as tag 1008.
void SendBuyerContact(TPrinter& printer, TBlockPrinter& blocks,
                      const TCustomProperties_Tag& properties) {
  std::string contact = properties.Find(kBuyerContact);
  if (contact.empty()) contact = properties.Find(kBuyerContactSpare);
  if (contact.empty()) return;
  TUFRresult& own = printer.OwnResult();
  blocks.PrintLine("АДР. ПОКУПАТЕЛЯ:", own);
  blocks.PrintLine(Cp1251ToUtf8(PrintableText(contact)), own);
  if (printer.SendTextAttribute(kBuyerContactTag, kBuyerContactMax, contact, false, own)) return;
  if (printer.DeviceError() == kBadParameters) {
    own.Set(own.Code(), "Неправильное значение поля \"Адрес покупателя\": " + contact);
  }
  own.SetOperation("FF0C_SetOFDAttrTLV 1008");
  printer.Log().Write(kLogWarning, own.FullText());
}

// The document's raw attributes, each top-level one on its own command;
// structures inside a structure are left out.
bool SendRawAttributes(TPrinter& printer, const TFiscalDocument_Tag& doc, TUFRresult& result) {
  const TTLVtagPtr root = BuildTLVTree(kDocumentRoot, doc.RawTLVAttributes());
  for (const TTLVtagPtr& attribute : root->Children()) {
    std::string value;
    if (attribute->Type() == kTlvSTLV) {
      for (const TTLVtagPtr& child : attribute->Children()) {
        if (child->Type() == kTlvSTLV) {
          printer.Log().Writef(kLogWarning, "skip STLV subtag %u for tag %u", child->Tag(),
                               attribute->Tag());
          continue;
        }
        value += child->EncodeTLV();
      }
    } else {
      value = attribute->Encode(true);
    }
    if (!printer.SendAttribute(static_cast<uint16_t>(attribute->Tag()), value, result)) {
      return false;
    }
  }
  return true;
}

bool SendCorrectionAttributes(TPrinter& printer, TBlockPrinter& blocks,
                              const TFiscalDocument_Tag& doc, TUFRresult& result) {
  const TFFD_Tag& ffd = doc.FFD();
  if (!printer.SendAttribute(kCorrectionTypeTag,
                             PackByte(ffd.FindTag(kCorrectionTypeTag).AsInteger()), result) ||
      !printer.SendTimeAttribute(kCorrectedDateTag, ffd.FindTag(kCorrectedDateTag).AsDateTime(),
                                 result)) {
    return false;
  }
  const T_Attr& order = ffd.FindTag(kOrderNumberTag, true);
  if (!order.IsDefault() &&
      !printer.SendTextAttribute(kOrderNumberTag, kOrderNumberMax, order.AsUTF8(), false, result)) {
    return false;
  }
  const T_Attr& additional = ffd.FindTag(kReceiptAttributeTag, true);
  if (!additional.IsDefault()) {
    if (!printer.SendTextAttribute(kReceiptAttributeTag,
                                   static_cast<size_t>(TextTagMaxLength(kReceiptAttributeTag)),
                                   additional.AsUTF8(), false, result) ||
        !blocks.PrintLine(additional.AsUTF8(), result)) {
      return false;
    }
  }
  return true;
}

bool PrintItems(TPrinter& printer, TBlockPrinter& blocks, const TReceipt_Tag& receipt,
                uint8_t operation, int64_t& registered, TUFRresult& result) {
  const bool printKind = !printer.Settings().suppressItemKindLine;
  for (const auto& item : receipt.Items()) {
    const TUnfiscal_Tag& unfiscal = item->Unfiscal(true);
    if (!PrintPlaced(blocks, unfiscal, false, result)) return false;
    const int64_t kind = ItemKindOf(printer, *item);
    if (!RegisterItem(printer, *item, kind, operation, registered, result)) return false;
    if ((kind == kKindAgentFee || printKind) &&
        !blocks.PrintLine(PrintedItemKindName(kind), result))
      return false;
    for (const auto& discount : item->Discounts()) {
      if (!PrintDiscountLine(printer, blocks, *discount, result)) return false;
    }
    for (const auto& info : item->DiscInfos()) {
      if (!PrintDiscountLine(printer, blocks, *info, result)) return false;
    }
    if (!PrintPlaced(blocks, unfiscal, true, result)) return false;
  }
  return true;
}

// Everything between opening and closing the receipt; `registered` is the
// sum of the positions the printer was given.
bool PrintBody(TPrinter& printer, TBlockPrinter& blocks, const TFiscalDocument_Tag& doc,
               ReceiptType type, int64_t& registered, TUFRresult& result) {
  const THeader_Tag& header = doc.Header(true);
  const TReceipt_Tag& receipt = doc.Receipt();
  TUFRresult& own = printer.OwnResult();
  const std::string inn = header.Operator(true).TaxPayerIdNum(true).AsUTF8();
  if (printer.Settings().ffdVersion >= kFfd105 && !inn.empty()) {
    printer.SendTextAttribute(kCashierInnTag, kInnWidth, inn, true, own);
  }
  SendBuyer(printer, doc);
  if (!PrintPlaced(blocks, header.Unfiscal(true), false, result)) return false;
  registered = 0;
  if (!PrintItems(printer, blocks, receipt, type.operation, registered, result)) return false;
  if (!printer.Execute(cmd::k89_SUBTOTAL, result)) return false;
  // A position the link had to send again after the printer had carried
  // it out shows here, before it is fiscalised twice.
  const auto subtotal = printer.Answer<SubtotalAnswer>().Find<SubtotalAnswer::Subtotal>();
  if (subtotal && *subtotal != registered) {
    result.Set(kLogicError, Format("Receipt subtotal %s in the printer differs from the %s "
                                   "registered",
                                   MoneyText(*subtotal).c_str(), MoneyText(registered).c_str()));
    return false;
  }
  for (const auto& discount : receipt.Discounts()) {
    if (!PrintDiscountLine(printer, blocks, *discount, result)) return false;
  }
  for (const auto& info : receipt.DiscInfos()) {
    if (!PrintDiscountLine(printer, blocks, *info, result)) return false;
  }
  SendBuyerContact(printer, blocks, header.CustomProperties(true));
  if (!SendRawAttributes(printer, doc, result)) return false;
  if (!PrintPlaced(blocks, header.Unfiscal(true), true, result)) return false;
  if (!blocks.PrintBlock(doc.Footer(true).Unfiscal(true), result)) return false;
  if (doc.DocType().AsDocType() == kDocCorrectionReceipt2 &&
      !SendCorrectionAttributes(printer, blocks, doc, result)) {
    return false;
  }
  return true;
}

bool IsElectronic(TPrinter& printer, const TFiscalDocument_Tag& doc) {
  return doc.Header(true).CustomProperties(true).Find(kElectronicOnly) == "1" &&
         !(doc.DocType().AsDocType() == kDocCorrectionReceipt2 &&
           printer.Parameters().GetParam(kAlwaysPrintCorrRec).IntegerOr(0) != 0);
}

// From the open receipt to its close. `closeSent` tells whether the close
// went out, after which only the storage can say what became of it.
bool OpenAndClose(TPrinter& printer, TBlockPrinter& blocks, const TFiscalDocument_Tag& doc,
                  ReceiptType type, const ReceiptClosing& closing, TSettlement& settlement,
                  ClosedReceipt& closed, bool& closeSent, TUFRresult& result) {
  blocks.StartDocument();
  if (!printer.Execute(Request<OpenReceiptRequest>().Set<OpenReceiptRequest::Type>(type.openByte),
                       result)) {
    return false;
  }
  int64_t registered = 0;
  if (!PrintBody(printer, blocks, doc, type, registered, result)) return false;
  if (!settlement.Arm(registered - closing.rounding, type.operation, result)) return false;
  closeSent = true;
  return SendClose(printer, closing, closed, result);
}

// The document's own faults, told before the printer is touched: no shift
// is opened and no receipt voided for a document that cannot print.
bool CheckReceipt(TPrinter& printer, TBlockPrinter& blocks, const TFiscalDocument_Tag& doc,
                  ReceiptClosing& closing, TUFRresult& result) {
  // A correction receipt without its correction type or corrected date
  // would be opened and printed before the printer refused its close.
  if (doc.DocType().AsDocType() == kDocCorrectionReceipt2) {
    const TFFD_Tag& ffd = doc.FFD();
    for (const uint16_t tag : {kCorrectionTypeTag, kCorrectedDateTag}) {
      if (ffd.FindTag(tag, true).IsDefault()) return MissingTag(tag, result);
    }
    ffd.FindTag(kCorrectionTypeTag).AsInteger();
    ffd.FindTag(kCorrectedDateTag).AsDateTime();
  }
  const TReceipt_Tag& receipt = doc.Receipt();
  // The lines printed with the receipt as well: one the printer cannot
  // print would stop the receipt half-way.
  if (!blocks.CheckBlock(doc.Header(true).Unfiscal(true), result) ||
      !blocks.CheckBlock(doc.Footer(true).Unfiscal(true), result)) {
    return false;
  }
  for (const auto& item : receipt.Items()) {
    if (!CheckItem(printer, *item, result) || !blocks.CheckBlock(item->Unfiscal(true), result)) {
      return false;
    }
  }
  return PrepareClose(printer, receipt, closing, result);
}

// On a printer that has the 22 % rate, a receipt with an item at 20 %
// writes the 20 % setting as 0.
void WriteTwentyPercentSetting(TPrinter& printer, const TReceipt_Tag& receipt) {
  if (!printer.Settings().vat22Supported) return;
  for (const auto& item : receipt.Items()) {
    if (HasTwentyPercentRate(*item)) {
      WriteSetting(printer, kTwentyPercentField, 0x00);
      return;
    }
  }
}

// After a receipt whose close went out and failed: what the storage says
// became of it.
bool SettleFailedClose(TPrinter& printer, TSettlement& settlement, ReceiptType type,
                       TfpStatus& reply, TUFRresult& result) {
  switch (settlement.AfterFailure(result)) {
    case TSettlement::Outcome::kMade:
      printer.Log().Writef(kLogWarning, "The receipt was fiscalised as document %u: %s",
                           settlement.Document(), result.FullText().c_str());
      return FinishReceipt(printer, {settlement.Document(), 0}, type.operation, reply, result,
                           settlement.Found() ? &*settlement.Found() : nullptr);
    case TSettlement::Outcome::kUnknown:
      printer.Log().Write(kLogWarning,
                          "The printer can not tell whether the receipt was fiscalised; a "
                          "repeat of it asks the storage first");
      // A receipt still open was certainly not closed: void it, unless the
      // link itself is gone.
      if (!IsLinkFailure(result.Code())) printer.CleanUpAfterFailure();
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }
  printer.CleanUpAfterFailure();
  return false;
}

}  // namespace

bool MissingTag(uint16_t tag, TUFRresult& result) {
  result.Set(kLogicError, Format("Required TLV Tag=\"%d\" missed", tag));
  return false;
}

bool PrintReceipt(TPrinter& printer, TBlockPrinter& blocks, const TFiscalDocument_Tag& doc,
                  TfpStatus& reply, TUFRresult& result) {
  ReceiptType type{};
  if (!ReceiptTypeOf(doc, type, result)) return false;
  const TReceipt_Tag& receipt = doc.Receipt();
  ReceiptClosing closing;
  if (!CheckReceipt(printer, blocks, doc, closing, result)) return false;

  const DocumentKind kind =
      (type.openByte & kCorrectionFlag) != 0 ? DocumentKind::kCorrection : DocumentKind::kReceipt;
  TSettlement settlement(printer, DocumentFingerprint(doc), kind);
  switch (settlement.CheckRepeat(result)) {
    case TSettlement::Outcome::kMade:
      return FinishReceipt(printer, {settlement.Document(), 0}, type.operation, reply, result,
                           settlement.Found() ? &*settlement.Found() : nullptr);
    case TSettlement::Outcome::kUnknown:
      return false;
    case TSettlement::Outcome::kNotMade:
      break;
  }

  if (!CheckOfdBacklog(printer, result)) return false;
  if (!printer.CleanUp(false, result)) return false;
  const THeader_Tag& header = doc.Header(true);
  if (!OpenShiftIfClosed(printer, header.Operator(true), true, result)) return false;

  WriteSetting(printer, kMarkingModeField, 0x01);
  const TNonPaperScope nonPaper(printer, IsElectronic(printer, doc));
  settlement.KeepPrintSetting(nonPaper.Replaced());
  WriteTwentyPercentSetting(printer, receipt);

  ClosedReceipt closed;
  bool closeSent = false;
  bool ok = false;
  try {
    ok = OpenAndClose(printer, blocks, doc, type, closing, settlement, closed, closeSent, result);
  } catch (...) {
    // A document value that does not convert, or an answer too short: the
    // open receipt must not stay behind. Once the close went out, only the
    // storage can tell what became of the receipt.
    if (!closeSent) {
      printer.CleanUpAfterFailure();
      throw;
    }
    result.Set(kInternalException, CurrentExceptionText());
  }
  if (ok) {
    settlement.Made();
    return FinishReceipt(printer, closed, type.operation, reply, result);
  }
  if (closeSent) return SettleFailedClose(printer, settlement, type, reply, result);
  printer.CleanUpAfterFailure();
  return false;
}

}  // namespace tessan
