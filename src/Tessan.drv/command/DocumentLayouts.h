// Typed layouts of the fiscal documents: receipts and their items, the close,
// corrections, cash in and out, fiscal attributes, marking codes, the
// storage's archive and the fiscal memory reports. Checked against their
// rows where they are used (Layout.h).
#pragma once

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/Layout.h"

namespace tessan::layout {

using field::Byte;
using field::DWord;
using field::Money;
using field::Word;

// 8D: opens a receipt of a type (0 sale, 2 sale return; 0x80 added for a
// correction receipt).
struct OpenReceiptRequest : RequestLayout<cmd::k8D_OPEN_RECEIPT> {
  struct Type : Byte {};
  using Fields = FieldList<Type>;
};

// FF46: one item of the open receipt.
struct OperationRequest : RequestLayout<cmd::kFF46_OPERATION_V2> {
  struct Type : Byte {};  // the calculation sign: 1 sale, 2 sale return...
  struct Quantity : field::Quantity {};
  struct Price : Money {};
  struct Sum : Money {};
  struct Tax : Money {};     // the printer computes it
  struct TaxRate : Byte {};  // a bit of the printer's tax table
  struct Department : Byte {};
  struct PaymentMethod : Byte {};  // tag 1214
  struct ItemKind : Byte {};       // tag 1212
  struct Name : field::TextRest<128> {};
  using Fields = FieldList<Type, Quantity, Price, Sum, Tax, TaxRate, Department, PaymentMethod,
                           ItemKind, Name>;
};

// 89: the receipt's subtotal, the sum of its positions.
struct SubtotalAnswer : AnswerLayout<cmd::k89_SUBTOTAL> {
  struct Operator : Byte {};
  struct Subtotal : Money {};
  using Fields = FieldList<Operator, Subtotal>;
};

// FF45: closes the receipt with its payments.
struct CloseReceiptRequest : RequestLayout<cmd::kFF45_CLOSE_RECEIPT_EXTEND2> {
  static constexpr size_t kPayments = 16;
  static constexpr size_t kTaxes = 6;
  struct Payments : field::Repeated<Money, kPayments> {};  // by payment type, cash first
  struct Rounding : Byte {};                               // kopecks the total is rounded down by
  struct Taxes : field::Repeated<Money, kTaxes> {};
  struct Taxation : Byte {};  // the tax system, a bit
  struct Text : field::TextRest<> {};
  using Fields = FieldList<Payments, Rounding, Taxes, Taxation, Text>;
};
struct CloseReceiptAnswer : AnswerLayout<cmd::kFF45_CLOSE_RECEIPT_EXTEND2> {
  struct Change : Money {};
  struct Document : DWord {};
  struct Sign : DWord {};
  struct Time : field::FnDateTime {};
  using Fields = FieldList<Change, Document, Sign, Time>;
};

// FF4A: the older correction receipt in one command.
struct CorrectionRequest : RequestLayout<cmd::kFF4A_RECEIPTCORRECTION2> {
  // Cash, electronic, prepayment, credit, counter-provision, then the VAT
  // sums by rate: 20 %, 10 %, 0 %, without VAT, 20/120, 10/110.
  static constexpr size_t kSums = 11;
  struct CorrectionType : Byte {};   // tag 1173
  struct CalculationSign : Byte {};  // tag 1054
  struct Total : Money {};           // tag 1020
  struct Sums : field::Repeated<Money, kSums> {};
  struct Taxation : Byte {};  // tag 1055
  using Fields = FieldList<CorrectionType, CalculationSign, Total, Sums, Taxation>;
};
struct CorrectionAnswer : AnswerLayout<cmd::kFF4A_RECEIPTCORRECTION2> {
  struct Receipt : Word {};
  struct Document : DWord {};
  struct Sign : DWord {};
  using Fields = FieldList<Receipt, Document, Sign>;
};

// 50 and 51: cash in, cash out.
struct CashInOutRequest : RequestLayout<cmd::k50_CASH_IN, cmd::k51_CASH_OUT> {
  struct Sum : Money {};
  using Fields = FieldList<Sum>;
};

// FF0C and FF4D: a fiscal attribute of the document, or of the item just
// registered.
struct AttributeRequest : RequestLayout<cmd::kFF0C_SET_OFD_TLV, cmd::kFF4D_SET_OFD_TLV_CMD> {
  struct Tlv : field::BytesRest {};
  using Fields = FieldList<Tlv>;
};

// FF0A: what the storage's archive keeps of a fiscal document.
struct FindDocumentRequest : RequestLayout<cmd::kFF0A_FIND_FD_BY_NUMBER> {
  struct Number : DWord {};
  using Fields = FieldList<Number>;
};
struct FindDocumentAnswer : AnswerLayout<cmd::kFF0A_FIND_FD_BY_NUMBER> {
  struct Type : Byte {};          // 2 shift opening, 3 receipt, 5 shift closing, 31 correction...
  struct Acknowledged : Byte {};  // by the fiscal data operator
  struct Time : field::FnDateTime {};
  struct Number : DWord {};
  struct Sign : DWord {};
  struct Operation : Byte {};  // receipts: the calculation sign
  struct Total : Money {};     // receipts
  using Fields = FieldList<Type, Acknowledged, Time, Number, Sign, Operation, Total>;
};

// FF3A, then FF3B piece by piece: a fiscal document as TLV.
struct DocumentTlvRequest : RequestLayout<cmd::kFF3A_QUERY_FD_AS_TLV> {
  struct Number : DWord {};
  using Fields = FieldList<Number>;
};
struct DocumentTlvAnswer : AnswerLayout<cmd::kFF3A_QUERY_FD_AS_TLV> {
  struct Type : Word {};
  struct Length : Word {};
  using Fields = FieldList<Type, Length>;
};
struct DocumentTlvPieceAnswer : AnswerLayout<cmd::kFF3B_READ_FD_AS_TLV> {
  struct Piece : field::BytesRest {};
  using Fields = FieldList<Piece>;
};

// FF61: the storage's check of a marking code.
struct MarkingCheckRequest : RequestLayout<cmd::kFF61_CHECK_MARKING_GOODS> {
  struct PlannedStatus : Byte {};
  struct Mode : Byte {};
  struct CodeLength : Byte {};
  struct TlvLength : Byte {};
  struct Code : field::BytesRest {};
  using Fields = FieldList<PlannedStatus, Mode, CodeLength, TlvLength, Code>;
};
struct MarkingCheckAnswer : AnswerLayout<cmd::kFF61_CHECK_MARKING_GOODS> {
  struct CheckResult : Byte {};   // tag 2004
  struct NoLocalCheck : Byte {};  // why the storage did not check it
  struct CodeType : Byte {};      // tag 2100
  // How many bytes of the online check's answer follow: its code, tag 2106
  // and the server's attributes.
  struct OnlineCount : Byte {};
  struct OnlineAnswerCode : Byte {};
  struct GoodsCheck : Byte {};  // tag 2106
  struct ServerAttributes : field::BytesRest {};
  using Fields = FieldList<CheckResult, NoLocalCheck, CodeType, OnlineCount, OnlineAnswerCode,
                           GoodsCheck, ServerAttributes>;
};

// FF67: binds a checked marking code to the item just registered.
struct MarkingAssignRequest : RequestLayout<cmd::kFF67_ASSIGN_MARKING_TO_ITEM> {
  struct CodeLength : Byte {};
  // The code, and after it 0xFF when it was not checked online.
  struct Code : field::BytesRest {};
  using Fields = FieldList<CodeLength, Code>;
};

// FF69: the cashier's decision on a checked code.
struct MarkingConfirmRequest : RequestLayout<cmd::kFF69_CONFIRM_ENTERED_MARKING> {
  struct Decision : Byte {};  // 0 reject, 1 accept
  using Fields = FieldList<Decision>;
};

// 66 and 67: the fiscal memory reports, by dates and by shifts. The table
// does not describe them.
struct ReportByDatesRequest : UndescribedRequestLayout<cmd::k66_FISC_REP_DATE_BY_DATE> {
  struct Kind : Byte {};  // 0 brief, 1 detailed
  struct First : field::Date {};
  struct Last : field::Date {};
  using Fields = FieldList<Kind, First, Last>;
};
struct ReportByShiftsRequest : UndescribedRequestLayout<cmd::k67_FISC_REP_SHIFT_BY_SHIFT> {
  struct Kind : Byte {};
  struct First : Word {};
  struct Last : Word {};
  using Fields = FieldList<Kind, First, Last>;
};

}  // namespace tessan::layout
