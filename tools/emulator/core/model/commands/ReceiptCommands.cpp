// The receipt: 8D opens it, FF46 registers positions, FF4D binds
// attributes to the last position, FF0C gives attributes of the document,
// 89 reads the subtotal, FF45 closes it with the payments and makes the
// fiscal document, 88 voids it. What each one does to the printer is a
// transition of the state (ReceiptTransitions.cpp).
#include "core/model/commands/Command.h"

namespace tessan::emu {
namespace {

constexpr size_t kMaxTlvBytes = 1024;

// The one TLV structure of FF0C and FF4D, and whether it is one.
OneTlv ReadOneTlv(ByteReader& params) {
  OneTlv tlv;
  tlv.whole = params.Rest();
  if (tlv.whole.size() > kMaxTlvBytes) {
    tlv.error = errors::kTlvTooLong;
    return tlv;
  }
  const auto parts = SplitTlvs(tlv.whole);
  if (!parts || parts->size() != 1) {
    tlv.error = errors::kBadParameters;
    return tlv;
  }
  tlv.tag = parts->front().first;
  return tlv;
}

}  // namespace

// 8D: receipt type (byte: 0 sale, 1 purchase, 2 sale return, 3 purchase
// return; with bit 7 a correction receipt) -> operator.
void OpenReceipt(CommandCall& c) {
  const uint8_t type = c.params.U8();
  if (c.BadFormat()) return;
  if ((type & ~(receiptTypes::kCorrectionBit | 0x03)) != 0) return c.Fail(errors::kBadParameters);
  const bool correction = (type & receiptTypes::kCorrectionBit) != 0;
  if (const uint8_t err = c.state.OpenReceipt(type & 0x03, correction)) return c.Fail(err);
  c.AnswerOperator();
}

// FF46: operation type, quantity (6, millionths), price (5), sum (5, or
// all ones: the printer computes it), tax amount (5, ignored: the printer
// computes it), tax byte, department, payment method, item kind, name.
void RegisterOperation(CommandCall& c) {
  Position p;
  p.operation = c.params.U8();
  p.quantity = c.params.Le(6);
  p.price = c.params.Le(5);
  p.sum = c.params.Le(5);
  c.params.Le(5);
  p.taxByte = c.params.U8();
  p.department = c.params.U8();
  p.method = c.params.U8();
  p.kind = c.params.U8();
  const Bytes name = c.params.Rest();
  if (c.BadFormat()) return;
  if (const uint8_t err = c.state.AddPosition(std::move(p), name)) c.Fail(err);
}

// FF4D: one TLV structure bound to the position registered last.
void SetOperationTlv(CommandCall& c) {
  if (const uint8_t err = c.state.AddPositionAttribute(ReadOneTlv(c.params))) c.Fail(err);
}

// FF0C: one TLV structure of the storage's open document.
void SetDocumentTlv(CommandCall& c) {
  if (const uint8_t err = c.state.AddDocumentAttribute(ReadOneTlv(c.params))) c.Fail(err);
}

// 89: the subtotal -> operator, subtotal (5).
void Subtotal(CommandCall& c) {
  const PrinterState& s = c.state;
  if (!s.receipt) return c.Fail(errors::kReceiptClosed);
  c.AnswerOperator();
  PutLE(c.data, s.receipt->PositionsTotal(), 5);
}

// FF45: 16 payment sums (5 each), rounding in kopecks (byte), 6 tax sums
// (5 each, ignored: the printer computes the taxes), taxation system (byte),
// text. Answer: change (5), fiscal document number (4), fiscal sign (4),
// date-time (5: year - 2000, month, day, hours, minutes).
void CloseReceipt(CommandCall& c) {
  ReceiptPayment payment;
  for (uint64_t& p : payment.payments)
    p = c.params.Le(5);
  payment.rounding = c.params.U8();
  for (int i = 0; i < 6; ++i)
    c.params.Le(5);
  payment.taxation = c.params.U8();
  c.params.Rest();
  if (c.BadFormat()) return;
  IssuedDocument issued;
  if (const uint8_t err = c.state.CloseReceipt(payment, c.nowMs, c.now, issued)) {
    return c.Fail(err);
  }
  PutLE(c.data, issued.change, 5);
  PutLE(c.data, issued.number, 4);
  PutLE(c.data, issued.sign, 4);
  PutFnDateTime(c.data, c.now);
}

// 88: voids the open receipt, together with its fiscal-storage part, and
// prints the voided receipt's end.
void VoidReceipt(CommandCall& c) {
  if (const uint8_t err = c.state.VoidReceipt(c.nowMs, c.now)) return c.Fail(err);
  c.AnswerOperator();
}

}  // namespace tessan::emu
