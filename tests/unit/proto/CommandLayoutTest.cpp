// Typed layouts: the comparison with a row's format that the compiler runs
// for every layout, requests built by field name, values refused where
// their field cannot hold them, answers read by field name, and the
// table's answer timeout column.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/command/CommandTable.h"
#include "Tessan.drv/command/DocumentLayouts.h"
#include "Tessan.drv/command/StateLayouts.h"
#include "Tessan.drv/link/OldFraming.h"
#include "base/Errors.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using layout::CloseReceiptRequest;
using layout::FindDocumentAnswer;
using layout::FnStatusAnswer;
using layout::OperationRequest;
using test::SentCommand;

// Shapes shared by the cases: a field kind with its width in bytes, where kRestWidth stands for a
// field that takes every byte left in the row.
constexpr FieldShape kByte{FieldKind::kInteger, 1};
constexpr FieldShape kWord{FieldKind::kInteger, 2};
constexpr FieldShape kMoney{FieldKind::kMoney, 5};
constexpr FieldShape kTextRest{FieldKind::kText, kRestWidth};
constexpr FieldShape kBytesRest{FieldKind::kBytes, kRestWidth};

// Each format is a row's field list, each field a code, its width in brackets and a name in
// braces, and the verdict is what LayoutMismatch returns for it against the layout's fields.
TEST(LayoutCheck, ComparesFieldsWidthsAndKindsWithTheRow) {
  struct Case {
    const char* name;
    std::string_view format;
    std::vector<FieldShape> fields;
    // kLayoutMatches when every field agrees, otherwise the index of the first layout field that
    // disagrees; when one side runs out first, as in "the row has one more" with a single layout
    // field, the index is 1, where the shorter side ends.
    int verdict;
  };
  // A third FieldShape value repeats the field, so {kMoney, 5, 3} must meet three A[5] row fields
  // one after another and fails at 0 against two; a kStateDateTime of width 6 spans a d[3] and a
  // T[3]; a rest-width field must come last; a row that does not parse, or a width of 256, fails
  // at field 0.
  const Case cases[] = {
      {"alike", "I[1]{a|A}I[2]{b}", {kByte, kWord}, kLayoutMatches},
      {"no fields either side", "", {}, kLayoutMatches},
      {"another width", "I[1]{a}I[2]{b}", {kByte, kByte}, 1},
      {"money is no number", "I[1]{a}A[5]{b}", {kByte, {FieldKind::kInteger, 5}}, 1},
      {"a number is no money", "I[5]{a}", {kMoney}, 0},
      {"the row has one more", "I[1]{a}I[2]{b}", {kByte}, 1},
      {"the layout has one more", "I[1]{a}", {kByte, kWord}, 1},
      {"the rest as the rest", "FP[1]{}S[]{}", {kByte, kTextRest}, kLayoutMatches},
      {"the rest where the row is fixed", "I[1]{}S[4]{}", {kByte, kTextRest}, 1},
      {"a fixed field where the row takes the rest", "S[]{}", {{FieldKind::kText, 4}}, 0},
      {"the rest before the end", "H[]{}I[1]{}", {kBytesRest, kByte}, 0},
      // Codes whose values the log names or shows by bits are numbers; "H"
      // numbers too (the state answer's serial), and bytes.
      {"named numbers",
       "DM[1]{}DF[2]{}TT[1]{}.[1]{}FD[4]{}H[4]{}",
       {kByte, kWord, kByte, kByte, {FieldKind::kInteger, 4}, {FieldKind::kInteger, 4}},
       kLayoutMatches},
      {"bytes of text, a TLV and hex", "S[]{}", {kBytesRest}, kLayoutMatches},
      {"a text is no number", "S[2]{}", {kWord}, 0},
      {"one character",
       "S[1]{}S[1]{}",
       {{FieldKind::kChar, 1}, {FieldKind::kText, 1}},
       kLayoutMatches},
      {"dates of both orders",
       "d[3]{}D[3]{}DT[5]{}",
       {{FieldKind::kDate, 3}, {FieldKind::kFnDate, 3}, {FieldKind::kFnDateTime, 5}},
       kLayoutMatches},
      {"the orders differ", "D[3]{}", {{FieldKind::kDate, 3}}, 0},
      // The state answer's clock is one value over two row fields.
      {"date and time as one",
       "I[1]{}d[3]{}T[3]{}B[1]{}",
       {kByte, {FieldKind::kStateDateTime, 6}, kByte},
       kLayoutMatches},
      {"a date without its time", "d[3]{}I[3]{}", {{FieldKind::kStateDateTime, 6}}, 0},
      {"repeated alike",
       "A[5]{1}A[5]{2}A[5]{3}I[1]{}",
       {{FieldKind::kMoney, 5, 3}, kByte},
       kLayoutMatches},
      {"repeated once too often", "A[5]{1}A[5]{2}I[1]{}", {{FieldKind::kMoney, 5, 3}}, 0},
      {"a malformed row", "I[1]{a", {kByte}, 0},
      {"a count beyond any field", "I[256]{a}", {{FieldKind::kInteger, 256}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The SCOPED_TRACE above puts the case name into any failure here, since every case shares
    // this one assertion.
    EXPECT_EQ(LayoutMismatch(c.format, c.fields), c.verdict);
  }
}

// PrinterRig supplies the scripted link_, the printer_ that talks over it and the result_ each
// call fills.
class CommandLayoutTest : public ::testing::Test, protected test::PrinterRig {};

// The setters below run in an order unlike the row's; the bytes sent must still follow the row.
TEST_F(CommandLayoutTest, RequestsTravelInTheRowsOrderWhateverOrderTheyAreWrittenIn) {
  // Scripts a plain success, a single zero byte, as the answer to FF46.
  link_.Answer(cmd::kFF46_OPERATION_V2, {{0}});
  ASSERT_TRUE(printer_.Execute(Request<OperationRequest>()
                                   .Set<OperationRequest::Name>("Чай")
                                   .Set<OperationRequest::ItemKind>(1)
                                   .Set<OperationRequest::PaymentMethod>(4)
                                   .Set<OperationRequest::Department>(2)
                                   .Set<OperationRequest::TaxRate>(0x08)
                                   .Set<OperationRequest::Tax>(field::kPrinterComputes)
                                   .Set<OperationRequest::Sum>(0x0102030405)
                                   .Set<OperationRequest::Price>(250)
                                   .Set<OperationRequest::Quantity>(1500)
                                   .Set<OperationRequest::Type>(1),
                               result_));
  // Exactly one command goes out: building and executing this request queries nothing else first.
  ASSERT_EQ(link_.sent.size(), 1u);
  // Quantity 1500 goes out as 1,500,000 = 0x16E360 in six little-endian bytes; price 250 and sum
  // 0x0102030405 take five bytes each, low byte first; kPrinterComputes is five 0xFF bytes; the
  // four one-byte fields follow, then the name "Чай" in code page 1251 with no padding, since the
  // text takes the rest.
  EXPECT_EQ(link_.sent[0],
            (SentCommand{cmd::kFF46_OPERATION_V2,
                         {0x01,                                // type
                          0x60, 0xE3, 0x16, 0x00, 0x00, 0x00,  // 1.5 in millionths
                          0xFA, 0x00, 0x00, 0x00, 0x00,        // price
                          0x05, 0x04, 0x03, 0x02, 0x01,        // sum
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF,        // the printer computes the tax
                          0x08, 0x02, 0x04, 0x01,              // rate, department, method, kind
                          0xD7, 0xE0, 0xE9}}));                // code page 1251
}

// Each bad value is refused before anything reaches the link, and the message names the field by
// its row name.
TEST_F(CommandLayoutTest, AValueItsFieldCannotHoldFailsTheCommandUnsent) {
  struct Case {
    const char* name;
    int64_t price;
    int64_t quantity;
    const char* message;
  };
  // The price limit 1099511627774 is 2^40 - 2, as five all-ones bytes are kept for "the printer
  // computes it"; the quantity limit 281474976710 is (2^48 - 1) / 1000 rounded down, as a quantity
  // is sent times 1000 in six bytes.
  const Case cases[] = {
      {"a negative price", -1, 1000,
       "Invalid Цена value -1, must be in limits [0...1099511627774]"},
      // All ones would read as "the printer computes it".
      {"all ones", 0xFFFFFFFFFF, 1000,
       "Invalid Цена value 1099511627775, must be in limits [0...1099511627774]"},
      {"a quantity past six bytes of millionths", 0, 281474976711,
       "Invalid Количество value 281474976711, must be in limits [0...281474976710]"},
      {"a negative quantity", 0, -1000,
       "Invalid Количество value -1000, must be in limits [0...281474976710]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so the emptiness check below sees only this case's traffic.
    link_.sent.clear();
    EXPECT_FALSE(printer_.Execute(Request<OperationRequest>()
                                      .Set<OperationRequest::Type>(1)
                                      .Set<OperationRequest::Quantity>(c.quantity)
                                      .Set<OperationRequest::Price>(c.price)
                                      .Set<OperationRequest::Sum>(0)
                                      .Set<OperationRequest::Tax>(field::kPrinterComputes)
                                      .Set<OperationRequest::TaxRate>(0)
                                      .Set<OperationRequest::Department>(0)
                                      .Set<OperationRequest::PaymentMethod>(4)
                                      .Set<OperationRequest::ItemKind>(1),
                                  result_));
    EXPECT_TRUE(link_.sent.empty());
    EXPECT_EQ(result_.Code(), kLogicError);
    EXPECT_EQ(result_.Message(), c.message);
    // Operation names the command, so a failure tells which request held the bad value.
    EXPECT_EQ(result_.Operation(), "Команда FF46_OPERATION_V2");
  }
}

// An array field checks its elements in order and reports the first that does not fit, counted
// from one: index 2 shows as payment 3.
TEST_F(CommandLayoutTest, ARepeatedFieldNamesTheSumThatDoesNotFit) {
  std::array<int64_t, CloseReceiptRequest::kPayments> payments{};
  payments[2] = -5;
  payments[5] = -6;  // only the first is told
  const CommandRequest request =
      Request<CloseReceiptRequest>()
          .Set<CloseReceiptRequest::Payments>(payments)
          .Set<CloseReceiptRequest::Rounding>(0)
          .Set<CloseReceiptRequest::Taxes>(std::array<int64_t, CloseReceiptRequest::kTaxes>{0, 7})
          .Set<CloseReceiptRequest::Taxation>(1);
  // CheckRequest validates an already built request against the field limits.
  EXPECT_FALSE(CheckRequest(request, result_));
  EXPECT_EQ(result_.Message(),
            "Invalid Сумма типа оплаты 3 value -5, must be in limits [0...1099511627774]");
  // The text left empty, the rest of the close is there all the same.
  EXPECT_EQ(request.Parameters().size(), 16 * 5 + 1 + 6 * 5 + 1u);
  // The size is 16 payments of 5 bytes, a rounding byte, 6 taxes of 5 bytes and a taxation byte;
  // offset 16*5+1+5 is the low byte of the second tax, the 7 set above, so a failed check leaves
  // the built bytes in place.
  EXPECT_EQ(request.Parameters()[16 * 5 + 1 + 5], 7);
}

// A layout used by several commands is given its code at construction; a code not among its own
// raises an assertion instead of giving a request.
TEST_F(CommandLayoutTest, ALayoutSharedByCommandsTakesOnlyItsOwn) {
  // The explicit conversion to CommandRequest is spelled out to read back the code the built
  // request carries.
  EXPECT_EQ(Request<layout::CashInOutRequest>(cmd::k51_CASH_OUT)
                .Set<layout::CashInOutRequest::Sum>(1)
                .
                operator CommandRequest()
                .Code(),
            cmd::k51_CASH_OUT);
  EXPECT_THROW((void)Request<layout::CashInOutRequest>(cmd::k89_SUBTOTAL), TAssertion);
}

// The answer bytes: a leading zero, type 2, one more byte, the date 26, 12, 5 read as 5 December
// 2026, then 13:40, number 9 in four little-endian bytes and sign 0x11223344 low byte first;
// nothing follows for the fields a shift report lacks.
TEST_F(CommandLayoutTest, AnswersAreReadByNameAndAShortOneOnlyAsFarAsItGoes) {
  // FF0A of a shift report: no calculation sign, no total.
  link_.Answer(cmd::kFF0A_FIND_FD_BY_NUMBER,
               {{0, 2, 1, 26, 12, 5, 13, 40, 9, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}});
  ASSERT_TRUE(printer_.Execute(
      Request<layout::FindDocumentRequest>().Set<layout::FindDocumentRequest::Number>(9), result_));
  // Answer reads the printer's last answer through the named layout; it throws when the layout
  // belongs to another command, as the end of the test shows.
  const auto answer = printer_.Answer<FindDocumentAnswer>();
  EXPECT_EQ(answer.Get<FindDocumentAnswer::Type>(), 2);
  EXPECT_EQ(answer.Get<FindDocumentAnswer::Number>(), 9u);
  EXPECT_EQ(answer.Get<FindDocumentAnswer::Sign>(), 0x11223344u);
  // Find yields an optional, Has a presence test and Get a value that must be there; they part
  // ways only on fields past the answer's end.
  EXPECT_EQ(answer.Find<FindDocumentAnswer::Time>(),
            TryEncodeDateTime({2026, 12, 5, 13, 40, 0, 0}));
  EXPECT_FALSE(answer.Has<FindDocumentAnswer::Operation>());
  EXPECT_EQ(answer.Find<FindDocumentAnswer::Total>(), std::nullopt);
  // What the operation cannot do without is the internal error it always was.
  try {
    (void)answer.Get<FindDocumentAnswer::Total>();
    // Reached only if Get returned a value for a field beyond the 16 answer bytes.
    ADD_FAILURE() << "a total past the end was read";
  } catch (const TAssertion& e) {
    EXPECT_STREQ(e.what(),
                 "Device answer data is too short in qwGetAnswData(17) (Tessan.drv/uLowLvl)");
  }
  // The answer belongs to FF0A: reading it as another command's is a fault.
  EXPECT_THROW((void)printer_.Answer<FnStatusAnswer>(), TAssertion);
}

// Every row must carry the same answer timeout as the old framing's constant.
TEST(CommandTableColumns, EveryCommandHasTheLinksAnswerTimeout) {
  // One value for every row until the link reads the column.
  for (const CommandInfo& row : CommandTable()) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(row.answerTimeoutMs, static_cast<uint32_t>(TOldFraming::kAnswerTimeoutMs));
  }
  // The lookup by code value must agree with the table rows for 0xFF7F as well.
  EXPECT_EQ(AnswerTimeoutMsOf(0xFF7F), static_cast<uint32_t>(TOldFraming::kAnswerTimeoutMs));
}

}  // namespace
}  // namespace tessan
