/*
 * Answers the host's status, stored-document and marking-check requests by sending commands to the
 * printer and its fiscal storage. FillStatus walks fixed groups of status fields in order; each
 * group's helper runs its command only when one of its fields is requested, then copies values
 * from the answer or the printer's state. ReadFiscalDocument asks for a stored document and pulls
 * its TLV in pieces until the storage stops, then returns the bytes as Base64 in the reply.
 * CheckItemMarking opens the shift if needed and checks the single item's marking online,
 * reporting the outcome in the reply rather than as a failure.
 */
#include "Tessan.drv/proto/FiscalStorage.h"

#include <cmath>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/proto/Marking.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Shift.h"
#include "Tessan.drv/proto/Tags.h"
#include "base/Text.h"
#include "fpCommon/document/Base64.h"
#include "fpCommon/document/FiscalDocumentReturn.h"
#include "fpCommon/document/FiscalDocumentTags.h"
#include "fpCommon/host/InitReply.h"
#include "fpCommon/host/Status.h"
#include "fpCommon/log/Log.h"
#include "fpCommon/result/UFRresult.h"

namespace tessan {
namespace {

// Printer flags of the state answer.
constexpr uint16_t kFlagReceiptPaper = 1u << 7;
constexpr uint16_t kFlagCover = 1u << 10;
constexpr uint16_t kFlagDrawer = 1u << 11;

// Status paper bits.
constexpr int32_t kPaperOut = 0x01;
constexpr int32_t kCoverOpen = 0x04;

// Cash registers of the shift's sales by the four payment groups.
constexpr uint8_t kSalesRegisters[] = {193, 197, 201, 205};

using layout::CashRegisterAnswer;
using layout::CashRegisterRequest;
using layout::DocumentTlvAnswer;
using layout::DocumentTlvPieceAnswer;
using layout::DocumentTlvRequest;
using layout::FnExpiryAnswer;
using layout::FnStatusAnswer;
using layout::OfdStatusAnswer;

// Replacement of the crypto unit soon, its resource running out, the
// storage's memory nearly full.
constexpr uint8_t kNearEndWarnings = 0x07;

// True when at least one of the listed fields is requested.
bool Requested(TfpStatus& status, std::initializer_list<StatusFieldId> ids) {
  for (StatusFieldId id : ids) {
    if (status.Field(id).Requested()) return true;
  }
  return false;
}

// value is written only when the command succeeds, so a refused read leaves it as the caller set
// it.
bool ReadCashRegister(TPrinter& printer, uint8_t number, int64_t& value, TUFRresult& result) {
  if (!printer.Execute(Request<CashRegisterRequest>().Set<CashRegisterRequest::Register>(number),
                       result)) {
    return false;
  }
  value = printer.Answer<CashRegisterAnswer>().Get<CashRegisterAnswer::Value>();
  return true;
}

// The expiry date, or nullopt with the failure in the result.
std::optional<TDateTime> ReadExpiryDate(TPrinter& printer, TUFRresult& result) {
  // nullopt comes back in two cases: a refused command, whose error is left in the result, or an
  // answer without a readable date, reported here with a hex dump.
  if (!printer.Execute(cmd::kFF03_GET_FN_EXPIRED_DATE, result)) return std::nullopt;
  const auto answer = printer.Answer<FnExpiryAnswer>();
  const auto date = answer.Find<FnExpiryAnswer::Expiry>();
  if (!date) {
    result.Set(kLogicError, "Invalid FN date expired format: " + HexDump(answer.Data()));
  }
  return date;
}

bool FillFromState(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  if (!printer.QueryState(result)) {
    // A device time that could not be converted reaches the host as a wrong date or time.
    if (result.Message() == "TryEncodeDateTime failed")
      result.Set(kLogicError, "Wrong date or time");
    return false;
  }
  const PrinterState& state = printer.State();
  status.DrawerOpened().Set((state.flags & kFlagDrawer) != 0);
  // Paper bits add up: no receipt paper with the cover open gives 0x01 + 0x04 = 5, while paper
  // present with the cover shut gives 0.
  int32_t paper = (state.flags & kFlagReceiptPaper) == 0 ? kPaperOut : 0;
  if ((state.flags & kFlagCover) != 0) paper += kCoverOpen;
  status.PaperStatus().Set(paper);
  status.InternalDT().Set(state.deviceTime);
  status.Shift().Set(state.Shift());
  return true;
}

bool FillFromStorage(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  if (!printer.QueryFnStatus(result)) return false;
  // Each field reads only its own bytes: a shorter answer of another
  // firmware fails only the field it lacks.
  const auto answer = printer.Answer<FnStatusAnswer>();
  if (status.LastDocNum().Requested()) {
    // The last document number comes from the printer's state, not from this answer's bytes; its
    // absence fails the call only when the host asked for the field.
    const auto last = printer.State().lastFnDocument;
    if (!last) {
      result.Set(kLogicError,
                 "Invalid FN status format: no last document number in " + HexDump(answer.Data()));
      return false;
    }
    status.LastDocNum().Set(static_cast<int32_t>(*last));
  }
  if (status.EKLZnearEnd().Requested()) {
    const auto warnings = answer.Find<FnStatusAnswer::Warnings>();
    if (!warnings) {
      result.Set(kLogicError, "Invalid FN flags format: " + HexDump(answer.Data()));
      return false;
    }
    // Any of the three low warning bits counts as near end.
    status.EKLZnearEnd().Set((*warnings & kNearEndWarnings) != 0);
  }
  return true;
}

bool FillFromOfd(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  if (!printer.Execute(cmd::kFF39_GET_OFD_STATUS, result)) return false;
  const auto answer = printer.Answer<OfdStatusAnswer>();
  const uint16_t count = answer.Get<OfdStatusAnswer::Unsent>();
  status.OFDunSentCount().Set(count);
  // The oldest unsent time is read only when something is unsent; with zero unsent documents the
  // field is left unset.
  if (count > 0) {
    const auto oldest = answer.Get<OfdStatusAnswer::FirstUnsentTime>();
    if (!oldest) {
      result.Set(kLogicError, "Wrong date or time");
      return false;
    }
    status.OFDoldestUnSent().Set(*oldest);
  }
  return true;
}

int32_t DaysLeft(TDateTime today, TDateTime expiry) {
  // Whole days after flooring, counting the expiry day itself: today 100.7 and expiry 103.2 give
  // 103 − 100 + 1 = 4. An expiry later today gives 1, and one already past gives 0.
  const double days = std::floor(expiry) - std::floor(today);
  return days >= 0 ? static_cast<int32_t>(days) + 1 : 0;
}

bool FillFromShift(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  if (!printer.QueryShift(result)) return false;
  const PrinterState& state = printer.State();
  status.LastShiftNum().Set(state.FnLastClosedShift());
  // Outside an open shift the receipt number is reported as zero, whatever the state holds.
  status.LastReceiptNum().Set(state.fnShiftOpen != 0 ? state.receiptNumberInShift : 0);
  return true;
}

bool FillCashInDrawer(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  int64_t value = 0;
  if (!ReadCashRegister(printer, kCashInDrawerRegister, value, result)) return false;
  status.CashRegValue().Set(value);
  return true;
}

// Sums the four payment groups' registers; one refused read fails the call with SaledValue left
// unset.
bool FillSales(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  int64_t total = 0;
  for (uint8_t reg : kSalesRegisters) {
    int64_t value = 0;
    if (!ReadCashRegister(printer, reg, value, result)) return false;
    total += value;
  }
  status.SaledValue().Set(total);
  return true;
}

bool FillSerialNumber(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  std::string serial;
  if (!printer.SerialText(serial, result)) return false;
  status.SerialNum().Set(serial);
  return true;
}

bool FillDaysLeft(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  const TDateTime today = printer.Clock().Now();
  const auto expiry = ReadExpiryDate(printer, result);
  if (!expiry) return false;
  status.EKLZdaysNearEnd().Set(DaysLeft(today, *expiry));
  return true;
}

}  // namespace

bool FillStatus(TPrinter& printer, TfpStatus& status, TUFRresult& result) {
  // Each group of fields asks the printer only when one of them is wanted.
  if (Requested(status, {kDrawerOpened, kPaperStatus, kInternalDT, kShiftState}) &&
      !FillFromState(printer, status, result)) {
    return false;
  }
  if (Requested(status, {kLastShiftNum, kLastReceiptNum}) &&
      !FillFromShift(printer, status, result)) {
    return false;
  }
  if (Requested(status, {kCashRegValue}) && !FillCashInDrawer(printer, status, result)) {
    return false;
  }
  if (Requested(status, {kSaledValue}) && !FillSales(printer, status, result)) return false;
  if (Requested(status, {kLastDocNum, kEKLZnearEnd}) && !FillFromStorage(printer, status, result)) {
    return false;
  }
  if (Requested(status, {kOFDunSentCount, kOFDoldestUnSent}) &&
      !FillFromOfd(printer, status, result)) {
    return false;
  }
  if (Requested(status, {kSerialNum}) && !FillSerialNumber(printer, status, result)) return false;
  if (Requested(status, {kEKLZdaysNearEnd}) && !FillDaysLeft(printer, status, result)) return false;
  return true;
}

void FillExpiryDate(TPrinter& printer, THardware_tag& hardware) {
  // Failure lands in the printer's own result, not a caller's, so a storage that gives no date
  // just leaves EndDate untouched.
  if (const auto expiry = ReadExpiryDate(printer, printer.OwnResult())) {
    hardware.Fiscal.EndDate = FormatDateTime("yyyy-mm-dd", *expiry);
  }
}

bool ReadFiscalDocument(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                        TUFRresult& result) {
  // A refusal while cleaning up ends the read with that error before the document is requested.
  if (!printer.CleanUp(false, result)) return false;
  const int64_t number = doc.GetData().FiscDocNumber().AsInteger();
  if (!printer.Execute(Request<DocumentTlvRequest>().Set<DocumentTlvRequest::Number>(
                           static_cast<uint32_t>(number)),
                       result)) {
    return false;
  }
  const auto answer = printer.Answer<DocumentTlvAnswer>();
  // The type and announced length come from the answer to the request by number, before any piece
  // is read.
  const uint16_t type = answer.Get<DocumentTlvAnswer::Type>();
  const uint16_t length = answer.Get<DocumentTlvAnswer::Length>();
  Bytes data;
  // The storage hands the document out in pieces and refuses the read after
  // the last one. A storage that keeps answering would never end the loop:
  // no document holds more than the announced length plus one piece.
  TUFRresult chunkResult;
  // With an announced length of 300 and pieces of 128 bytes, the loop stops once 384 bytes exceed
  // 300; the mismatch is logged below.
  while (data.size() <= length && printer.Execute(cmd::kFF3B_READ_FD_AS_TLV, chunkResult)) {
    const Bytes piece =
        printer.Answer<DocumentTlvPieceAnswer>().Get<DocumentTlvPieceAnswer::Piece>();
    if (piece.empty()) break;
    data.insert(data.end(), piece.begin(), piece.end());
  }
  // A mismatch is only logged; whatever bytes arrived are still returned to the host.
  if (data.size() != length) {
    printer.Log().Writef(kLogWarning, "Wait data length %d, but received length %d", length,
                         static_cast<int>(data.size()));
  }
  TFiscalDocumentReturn documentReturn;
  documentReturn.AddDocumentData(type, Base64Encode(std::string(data.begin(), data.end())));
  reply.XMLbuffer().Set(documentReturn.Text());
  // When fewer bytes arrived than announced, the abort command ends the transfer, and its own
  // outcome is ignored.
  if (data.size() < length) {
    TUFRresult ignored;
    printer.Execute(cmd::k03_ABORT_DATA_RECEIVING, ignored);
  }
  // The read reports success even when the document came back short.
  result.Clear();
  return true;
}

bool CheckItemMarking(TPrinter& printer, const TFiscalDocument_Tag& doc, TfpStatus& reply,
                      TUFRresult& result) {
  if (!printer.CleanUp(false, result)) return false;
  if (!OpenShiftIfClosed(printer, doc.Header().Operator(true), true, result)) return false;
  TUFRresult ignored;
  // Sent with its result ignored, so a refusal here does not stop the check.
  printer.WriteField(17, 1, 41, {0x00}, ignored);

  const TReceipt_Tag& receipt = doc.Receipt(true);
  // Exactly one item is allowed, and it must carry marking data; anything else is rejected before
  // the check runs.
  if (receipt.Items().size() != 1 || !receipt.Items()[0]->HasMarkingData()) {
    result.Set(kAssertInvalidXMLParams, "Отсутствуют данные маркировки");
    return false;
  }
  const TItem_Tag& item = *receipt.Items()[0];
  if (!CheckFractionalQuantity(printer, item, result)) return false;
  // The check's code and message go into the reply and the result is cleared, so a rejected mark
  // still returns true.
  const MarkingCheckResult check = CheckMarkingOnline(printer, item);
  TFiscalDocumentReturn documentReturn;
  documentReturn.AddCheckMarkingInfo(std::to_string(check.code), check.message,
                                     item.MarkingData().Value().AsUTF8());
  reply.XMLbuffer().Set(documentReturn.Text());
  result.Clear();
  return true;
}

}  // namespace tessan
