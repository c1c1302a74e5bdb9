// Receipts against a scripted printer: what reaches the printer for the
// item split, rounding, payments, item kinds and taxation, what a failure
// leaves behind, and how a receipt whose close lost its answer is settled.
#include <gtest/gtest.h>

#include <filesystem>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Receipt.h"
#include "Tessan.drv/proto/Settlement.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/host/Parameters.h"
#include "fpCommon/host/Status.h"
#include "support/LogLines.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::FnStatusAnswer;
using test::ParamsOf;
using test::StateAnswer;

// FF46 parameters: operation, quantity (6), price (5), sum (5), tax (5),
// tax byte, department, payment method, item kind, name.
struct Operation {
  uint8_t type;
  int64_t quantity;  // millionths
  int64_t price;
  int64_t sum;
  uint8_t taxByte;
  uint8_t method;
  uint8_t kind;
};

int64_t LE(const Bytes& b, size_t at, size_t n) {
  int64_t v = 0;
  for (size_t i = 0; i < n; ++i)
    v |= static_cast<int64_t>(b[at + i]) << (8 * i);
  return v;
}

Operation ParseOperation(const Bytes& p) {
  return {p[0], LE(p, 1, 6), LE(p, 7, 5), LE(p, 12, 5), p[22], p[24], p[25]};
}

std::string Receipt(const std::string& docType, const std::string& items,
                    const std::string& payments, const std::string& extra = "",
                    const std::string& receiptAttributes = R"( TaxType="0")") {
  return R"(<FiscalDocument DocType=")" + docType +
         R"("><Header><Operator Name="Иванова"/></Header>)" + "<Receipt" + receiptAttributes +
         "><Items>" + items + "</Items>" + extra + "<Payments>" + payments +
         "</Payments></Receipt></FiscalDocument>";
}

// The document with an FFD element of fiscal data tags after its header.
std::string WithFfd(std::string xml, const std::string& tags) {
  xml.insert(xml.find("</Header>") + 9, "<FFD>" + tags + "</FFD>");
  return xml;
}

std::string Item(const std::string& attributes, const std::string& inner = "") {
  return R"(<Item Name="Товар" Department="1" )" + attributes +
         R"(><Taxes><Tax TaxRateIndex="1"/></Taxes>)" + inner + "</Item>";
}

std::string Cash(int64_t value) {
  return R"(<Payment Name="Наличные" TypeIndex="1" Value=")" + std::to_string(value) + R"("/>)";
}

class ReceiptTest : public ::testing::Test, protected test::PrinterRig {
 protected:
  ReceiptTest() {
    host_.Attach(callbacks_);
    printer_.Settings().lineLength = 48;
    printer_.Settings().defaultTaxation = 0x01;
    printer_.Settings().suppressItemKindLine = true;
    link_.Answer(cmd::kFF39_GET_OFD_STATUS, {Bytes(14, 0)});
    link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2)});
    link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7)});
    link_.Answer(cmd::k2E_GET_FIELD_STRUCT, {test::FieldStructAnswer(1)});
    link_.Answer(cmd::k1F_GET_TABLE, {{0, 0}});
    for (uint32_t code : {cmd::k1E_SET_TABLE, cmd::kFF46_OPERATION_V2, cmd::kFF4D_SET_OFD_TLV_CMD,
                          cmd::kFF0C_SET_OFD_TLV}) {
      link_.Answer(code, {{0}});
    }
    for (uint32_t code : {cmd::k8D_OPEN_RECEIPT, cmd::k89_SUBTOTAL, cmd::k88_VOID_RECEIPT,
                          cmd::k17_PRINT_NORMAL_TEXT, cmd::k2F_PRINT_TEXT_CUR_FONT}) {
      link_.Answer(code, {{0, 30}});
    }
    Bytes closed(14, 0);
    closed[6] = 8;      // fiscal document 8
    closed[10] = 0x39;  // fiscal sign 12345
    closed[11] = 0x30;
    link_.Answer(cmd::kFF45_CLOSE_RECEIPT_EXTEND2, {closed});
    link_.Answer(cmd::kFF0A_FIND_FD_BY_NUMBER, {FoundDocument(8, 12345, 10000)});
    Bytes number = {0};
    const std::string fn = "9999078900001234";
    number.insert(number.end(), fn.begin(), fn.end());
    link_.Answer(cmd::kFF02_GET_FN_NUMBER, {number});
  }

  // FF0A: type, acknowledgement, date-time 05.12.26 13:40, number, sign,
  // operation, total.
  static Bytes FoundDocument(uint32_t number, uint32_t sign, int64_t total) {
    Bytes a = {0, 3, 0, 26, 12, 5, 13, 40};
    AppendLE(a, number, 4);
    AppendLE(a, sign, 4);
    a.push_back(1);
    AppendLE(a, static_cast<uint64_t>(total), 5);
    return a;
  }

  bool Print(const std::string& xml) {
    std::string error;
    TFiscalDocument doc(xml, error);
    EXPECT_EQ(error, "");
    return PrintReceipt(printer_, blocks_, doc.Root(), status_, result_);
  }

  std::vector<Operation> Operations() const {
    std::vector<Operation> out;
    for (const Bytes& p : ParamsOf(link_, cmd::kFF46_OPERATION_V2))
      out.push_back(ParseOperation(p));
    return out;
  }

  TUnfiscalPrinter blocks_{printer_};
  TfpStatus status_{*log_, clock_};
  test::DialogHost host_;
};

TEST_F(ReceiptTest, ItemsReachThePrinterAsPositions) {
  struct Case {
    const char* name;
    std::string item;
    std::vector<Operation> expected;
  };
  const Case cases[] = {
      {"a discount that no whole-kopeck price reaches splits the item",
       Item(R"(Quantity="3000" PricePerOne="3400" Value="10200" ItemKind="1" PaymentKind="4")",
            R"(<Discounts><Discount Name="Скидка" Value="-200"/></Discounts>)"),
       {{1, 2000000, 3333, 6666, 0x01, 4, 1}, {1, 1000000, 3334, 3334, 0x01, 4, 1}}},
      {"half a kopeck apart stays one position at the given price",
       Item(R"(Quantity="500" PricePerOne="1001" Value="500")"),
       {{1, 500000, 1001, 500, 0x01, 4, 1}}},
      {"up to one unit becomes one position at the sum's price",
       Item(R"(Quantity="500" PricePerOne="1200" Value="500")"),
       {{1, 500000, 1000, 500, 0x01, 4, 1}}},
      {"an advance without an item kind is a payment paid in advance",
       Item(R"(Quantity="1000" PricePerOne="500" Value="500" ForAdvance="1")"),
       {{1, 1000000, 500, 500, 0x01, 3, 10}}},
      // The printer checks price x quantity against the sum: a part of a
      // package is one unit at the discounted sum, not at the list price.
      {"a part of a package with a discount is one unit at its sum",
       Item(R"(Quantity="500" PricePerOne="10000" Value="5000" PartsPerPackage="2")",
            R"(<Discounts><Discount Name="Скидка" Value="-1000"/></Discounts>)"),
       {{1, 1000000, 4000, 4000, 0x01, 4, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.sent.clear();
    ASSERT_TRUE(Print(Receipt("Receipt", c.item, Cash(100000)))) << result_.FullText();
    const std::vector<Operation> got = Operations();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.expected[i].type);
      EXPECT_EQ(got[i].quantity, c.expected[i].quantity);
      EXPECT_EQ(got[i].price, c.expected[i].price);
      EXPECT_EQ(got[i].sum, c.expected[i].sum);
      EXPECT_EQ(got[i].taxByte, c.expected[i].taxByte);
      EXPECT_EQ(got[i].method, c.expected[i].method);
      EXPECT_EQ(got[i].kind, c.expected[i].kind);
    }
  }
  EXPECT_NE(log_->RecordsText().find("разделена на две позиции по причинам округления:\r\n  "
                                     "2.000 x 33.33 = 66.66\r\n  1.000 x 33.34 = 33.34"),
            std::string::npos)
      << log_->RecordsText();
}

TEST_F(ReceiptTest, CloseCarriesPaymentsRoundingAndTaxation) {
  const std::string item = Item(R"(Quantity="1000" PricePerOne="25045" Value="25045")");
  ASSERT_TRUE(Print(Receipt("Receipt", item, Cash(30000) + Cash(-5000),
                            R"(<Discounts><Discount Name="Округление" Value="-45"/></Discounts>)",
                            R"( TaxType="7")")))
      << result_.FullText();
  const Bytes close = ParamsOf(link_, cmd::kFF45_CLOSE_RECEIPT_EXTEND2).at(0);
  ASSERT_EQ(close.size(), 112u);
  EXPECT_EQ(LE(close, 0, 5), 30000);  // cash: the change is not sent
  EXPECT_EQ(close[80], 45);           // rounding in kopecks
  EXPECT_EQ(close[111], 0x01);        // TaxType 7: the start-up taxation system
  EXPECT_TRUE(
      test::HasLine(*log_, kLogWarning,
                    "TaxType attribute in Receipt tag has wrong value 7, send default value"));
  EXPECT_EQ(
      status_.XMLbuffer().Value().find("t=20261205T134000&amp;s=100.00&amp;fn=9999078900001234&amp;"
                                       "i=8&amp;fp=12345&amp;n=1") != std::string::npos,
      true)
      << status_.XMLbuffer().Value();
}

TEST_F(ReceiptTest, RefusedReceiptsAreVoidedAndSayWhy) {
  struct Case {
    const char* name;
    std::string xml;
    int32_t code;
    const char* message;
    bool opened;
  };
  const std::string item = Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")");
  const Case cases[] = {
      {"rounding of a rouble",
       Receipt("Receipt", item, Cash(10000),
               R"(<Discounts><Discount Name="Округление" Value="-100"/></Discounts>)"),
       kLogicError, "Discount Rounding 100 should be between 0 and 99 cents.", false},
      {"change larger than the payment", Receipt("Receipt", item, Cash(100) + Cash(-200)),
       kLogicError, "Summ of Payments with Typeindex(1) is negative", false},
      {"an item without tax",
       Receipt("Receipt", R"(<Item Name="Вода" Quantity="1000" PricePerOne="1" Value="1"/>)",
               Cash(1)),
       kAssertInvalidXMLParams, "Нет налогов в позиции чека Вода", false},
      {"a document type that is no receipt", Receipt("Bill", item, Cash(10000)), kLogicError,
       "Unsupported fiscal document type: Bill", false},
      {"a correction receipt without its calculation sign",
       Receipt("CorrectionReceipt2", item, Cash(10000)), kLogicError,
       "Unsupported Tag 1054 value: ", false},
      // Its correction type and corrected date are checked before the
      // receipt is opened, not after it printed.
      {"a correction receipt without its correction type",
       WithFfd(Receipt("CorrectionReceipt2", item, Cash(10000)),
               R"(<TLV Tag="1054" Value="1"/><TLV Tag="1178" Value="2026-12-04T00:00:00"/>)"),
       kLogicError, "Required TLV Tag=\"1173\" missed", false},
      {"a correction receipt without its corrected date",
       WithFfd(Receipt("CorrectionReceipt2", item, Cash(10000)),
               R"(<TLV Tag="1054" Value="1"/><TLV Tag="1173" Value="1"/>)"),
       kLogicError, "Required TLV Tag=\"1178\" missed", false},
      // The message carries the rounding asked for, however large.
      {"a rounding of a rouble and a half",
       Receipt("Receipt", item, Cash(10000),
               R"(<Discounts><Discount Name="Округление" Value="-150"/></Discounts>)"),
       kLogicError, "Discount Rounding 150 should be between 0 and 99 cents.", false},
      // Negative money would reach the printer as a huge unsigned amount.
      {"a negative price",
       Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="-100" Value="-100")"), Cash(100)),
       kLogicError, "Отрицательная цена -1.00 в позиции чека \"Товар\"", false},
      {"no quantity",
       Receipt("Receipt", Item(R"(Quantity="0" PricePerOne="100" Value="0")"), Cash(100)),
       kLogicError, "Количество 0.000 в позиции чека \"Товар\" должно быть больше нуля", false},
      {"a discount larger than the item",
       Receipt("Receipt",
               Item(R"(Quantity="1000" PricePerOne="100" Value="100")",
                    R"(<Discounts><Discount Name="Скидка" Value="-200"/></Discounts>)"),
               Cash(100)),
       kLogicError, "Отрицательная сумма -1.00 в позиции чека \"Товар\": скидки больше стоимости",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.sent.clear();
    link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2)});
    EXPECT_FALSE(Print(c.xml));
    EXPECT_EQ(result_.Code(), c.code);
    EXPECT_EQ(result_.Message(), c.message);
    EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), c.opened ? 1 : 0);
    EXPECT_EQ(link_.Count(cmd::kFF45_CLOSE_RECEIPT_EXTEND2), 0);
    // The document's own faults are told before the printer is touched.
    if (!c.opened) {
      EXPECT_EQ(link_.sent.size(), 0u);
    }
  }
  // A payment the close cannot take is the close's failure, not the last
  // line printed before it.
  EXPECT_FALSE(Print(Receipt("Receipt", item, Cash(100) + Cash(-200))));
  EXPECT_EQ(result_.Operation(), "Команда FF45_CLOSE_RECEIPT_EXTEND2");
  // A device error on an item voids the open receipt.
  link_.sent.clear();
  link_.Answer(cmd::kFF46_OPERATION_V2, {{0x4E}});
  // The state before the clean-up and at the shift check, then the open
  // receipt the clean-up after the failure finds.
  link_.Answer(cmd::k11_GET_STATE,
               {StateAnswer(2), StateAnswer(2), StateAnswer(8), StateAnswer(2)});
  EXPECT_FALSE(Print(Receipt("Receipt", item, Cash(10000))));
  EXPECT_EQ(result_.Message(), "Ошибка ФР 78 (4Eh) Смена превысила 24 часа");
  EXPECT_EQ(link_.Count(cmd::k88_VOID_RECEIPT), 1);
}

// A position the link sent twice (it gave up on the answer, and the printer
// had carried the command out) shows in the printer's subtotal: the receipt
// is voided rather than fiscalised with it.
TEST_F(ReceiptTest, ASubtotalOtherThanTheRegisteredPositionsVoidsTheReceipt) {
  Bytes subtotal = {0, 30};
  AppendLE(subtotal, 20000, 5);
  link_.Answer(cmd::k89_SUBTOTAL, {subtotal});
  link_.Answer(cmd::k11_GET_STATE,
               {StateAnswer(2), StateAnswer(2), StateAnswer(8), StateAnswer(2)});
  EXPECT_FALSE(Print(Receipt(
      "Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"), Cash(10000))));
  EXPECT_EQ(result_.Message(),
            "Receipt subtotal 200.00 in the printer differs from the 100.00 "
            "registered");
  EXPECT_EQ(link_.Count(cmd::kFF45_CLOSE_RECEIPT_EXTEND2), 0);
  EXPECT_EQ(link_.Count(cmd::k88_VOID_RECEIPT), 1);

  subtotal.resize(2);
  AppendLE(subtotal, 10000, 5);
  link_.Answer(cmd::k89_SUBTOTAL, {subtotal});
  link_.Answer(cmd::k11_GET_STATE, {StateAnswer(2)});
  EXPECT_TRUE(Print(Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"),
                            Cash(10000))))
      << result_.FullText();
}

TEST_F(ReceiptTest, ReturnsKindsAndFfdVersions) {
  printer_.Settings().ffdVersion = kFfd11;
  link_.Answer(cmd::kFF0A_FIND_FD_BY_NUMBER, {FoundDocument(8, 12345, 500)});
  ASSERT_TRUE(Print(Receipt("ReturnReceipt",
                            Item(R"(Quantity="1000" PricePerOne="500" Value="500" ItemKind="32")"),
                            Cash(500))))
      << result_.FullText();
  EXPECT_EQ(ParamsOf(link_, cmd::k8D_OPEN_RECEIPT).at(0), Bytes{0x02});
  const Operation op = Operations().at(0);
  EXPECT_EQ(op.type, 2);
  EXPECT_EQ(op.kind, 1);
  EXPECT_TRUE(
      test::HasLine(*log_, kLogWarning,
                    "FFD version 1.1 (<= 1.1) supported ItemKind [1..26], so ItemKind 32 -> 1"));
  EXPECT_NE(status_.XMLbuffer().Value().find("&amp;n=2"), std::string::npos);
  EXPECT_EQ(link_.Count(cmd::kFF4D_SET_OFD_TLV_CMD), 0);  // no tag 2108 below FFD 1.2
}

// The close's answer is lost and the link gives up: the storage's last
// document number says whether the receipt is in it.
TEST_F(ReceiptTest, ALostCloseIsSettledByTheStorage) {
  const std::string xml =
      Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"), Cash(10000));
  struct Case {
    const char* name;
    // Before anything (whose mark?), at the clean-up, right before the
    // close, then after the lost close.
    std::vector<Bytes> fnStatus;
    bool ok;
  };
  const Case cases[] = {
      {"the storage holds it",
       {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7), FnStatusAnswer(0, 7), FnStatusAnswer(0, 8)},
       true},
      {"the storage does not",
       {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7), FnStatusAnswer(0, 7), FnStatusAnswer(0, 7)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.sent.clear();
    link_.Answer(cmd::kFF01_GET_FN_STATUS, c.fnStatus);
    link_.lostAnswers[cmd::kFF45_CLOSE_RECEIPT_EXTEND2] = 1;
    EXPECT_EQ(Print(xml), c.ok) << result_.FullText();
    EXPECT_EQ(link_.Count(cmd::kFF0A_FIND_FD_BY_NUMBER), c.ok ? 1 : 0);
  }

  // The link gave up on the close, and when the printer answered again it
  // sent the close once more: the printer refuses it, the receipt being
  // closed already, and the storage tells that it is.
  link_.sent.clear();
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7),
                                          FnStatusAnswer(0, 7), FnStatusAnswer(0, 8)});
  link_.Answer(cmd::kFF45_CLOSE_RECEIPT_EXTEND2, {{0x55}});
  EXPECT_TRUE(Print(xml)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::k88_VOID_RECEIPT), 0);
  EXPECT_NE(status_.XMLbuffer().Value().find("i=8"), std::string::npos);
  Bytes closed(14, 0);
  closed[6] = 8;
  link_.Answer(cmd::kFF45_CLOSE_RECEIPT_EXTEND2, {closed});

  // The storage cannot be asked either: the host hears of a failure, and
  // its repeat of the same receipt finds the receipt fiscalised instead of
  // printing it twice.
  link_.sent.clear();
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7),
                                          FnStatusAnswer(0, 7), FnStatusAnswer(0, 8)});
  link_.lostAnswers[cmd::kFF45_CLOSE_RECEIPT_EXTEND2] = 1;
  // The link breaks for good with the close: the storage's answer after it
  // is lost as well.
  link_.onCommand = [this](uint32_t code, const Bytes&) -> std::optional<Bytes> {
    if (code == cmd::kFF45_CLOSE_RECEIPT_EXTEND2) link_.lostAnswers[cmd::kFF01_GET_FN_STATUS] = 1;
    return std::nullopt;
  };
  EXPECT_FALSE(Print(xml));
  EXPECT_EQ(result_.Code(), kLowAnswerTimeout);
  link_.onCommand = nullptr;
  link_.sent.clear();
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 8)});
  EXPECT_TRUE(Print(xml)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), 0);
  EXPECT_NE(status_.XMLbuffer().Value().find("i=8"), std::string::npos);
}

// The receipt is in the storage once the close succeeded: an answer too
// short to read its fiscal data back is logged, and the host is told done,
// so that it does not print the receipt again.
TEST_F(ReceiptTest, AShortAnswerAfterTheCloseLeavesTheReceiptDone) {
  const std::string xml =
      Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"), Cash(10000));
  for (const uint32_t code : {cmd::kFF0A_FIND_FD_BY_NUMBER, cmd::kFF02_GET_FN_NUMBER}) {
    SCOPED_TRACE(code);
    status_.XMLbuffer().Set("");
    link_.Answer(code, {{0}});
    EXPECT_TRUE(Print(xml)) << result_.FullText();
    EXPECT_EQ(result_.Code(), 0);
    EXPECT_EQ(link_.Count(cmd::k88_VOID_RECEIPT), 0);
    EXPECT_EQ(status_.XMLbuffer().Value(), "");
  }
}

// The host is killed after the close went out and the printer made the
// receipt; a new process (a new printer object over the same log folder)
// gets the document's fiscal data instead of making a second one.
TEST_F(ReceiptTest, ARepeatFromANewProcessFindsTheReceiptMade) {
  const test::TempDir folder;
  // The mark is named after the printer's storage, not the device.
  const std::string pendingFile = folder.File("Tessan.9999078900001234.pending");
  const std::string folderPath = pendingFile.substr(0, pendingFile.rfind('/') + 1);
  printer_.KeepPendingIn(folderPath, "Tessan");
  const std::string xml =
      Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"), Cash(10000));
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7),
                                          FnStatusAnswer(0, 7), FnStatusAnswer(0, 8)});
  link_.lostAnswers[cmd::kFF45_CLOSE_RECEIPT_EXTEND2] = 1;
  link_.onCommand = [this](uint32_t code, const Bytes&) -> std::optional<Bytes> {
    if (code == cmd::kFF45_CLOSE_RECEIPT_EXTEND2) link_.lostAnswers[cmd::kFF01_GET_FN_STATUS] = 1;
    return std::nullopt;
  };
  EXPECT_FALSE(Print(xml));
  link_.onCommand = nullptr;
  EXPECT_NE(test::ReadFile(pendingFile), "");

  TPrinter restarted(link_, *log_, callbacks_, clock_, params_, own_);
  restarted.Settings() = printer_.Settings();
  restarted.KeepPendingIn(folderPath, "Tessan");
  TUnfiscalPrinter blocks(restarted);
  std::string error;
  const TFiscalDocument doc(xml, error);
  link_.sent.clear();
  ASSERT_TRUE(PrintReceipt(restarted, blocks, doc.Root(), status_, result_)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), 0);
  EXPECT_NE(status_.XMLbuffer().Value().find("i=8"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(pendingFile)) << "settled: the mark is gone";

  // Another sale with the same mark on disk is no repeat: its mark is
  // cleared and it prints.
  TPrinter later(link_, *log_, callbacks_, clock_, params_, own_);
  later.Settings() = printer_.Settings();
  later.KeepPendingIn(folderPath, "Tessan");
  test::WriteFile(pendingFile, "not a mark this driver wrote\n");
  TUnfiscalPrinter laterBlocks(later);
  link_.sent.clear();
  ASSERT_TRUE(PrintReceipt(later, laterBlocks, doc.Root(), status_, result_)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), 1);
  EXPECT_TRUE(test::HasLine(
      *log_, kLogWarning,
      "The file " + pendingFile + " holds no pending document this driver wrote; ignored"));
}

// The mark on disk guards the receipt or stops it before anything is
// fiscalised: a mark that cannot be written stops the close, another process holding the printer's
// lock stops the document before anything is sent, and a mark left settled (its removal failed)
// answers no later receipt.
TEST_F(ReceiptTest, TheMarkOnDiskGuardsTheReceiptOrStopsIt) {
  const std::string xml =
      Receipt("Receipt", Item(R"(Quantity="1000" PricePerOne="10000" Value="10000")"), Cash(10000));
  const test::TempDir folder;
  const std::string mark = folder.File("Tessan.9999078900001234.pending");

  // A folder where the mark's file belongs: the lock is taken, the mark
  // cannot be written.
  printer_.KeepPendingIn(folder.Path(), "Tessan");
  std::filesystem::create_directory(mark);
  EXPECT_FALSE(Print(xml));
  EXPECT_EQ(result_.Code(), kLogicError);
  EXPECT_EQ(result_.Message().rfind("Can not keep the document's mark, so it is not sent: ", 0), 0u)
      << result_.Message();
  EXPECT_EQ(link_.Count(cmd::kFF45_CLOSE_RECEIPT_EXTEND2), 0);
  std::filesystem::remove(mark);

  {
    TPendingDocuments otherProcess(*log_, folder.Path(), "Tessan");
    TUFRresult entered;
    ASSERT_TRUE(otherProcess.Enter("9999078900001234", entered)) << entered.FullText();
    link_.sent.clear();
    EXPECT_FALSE(Print(xml));
    EXPECT_EQ(result_.Code(), kLogicError);
    EXPECT_NE(result_.Message().find("Another program is making a fiscal document on this printer"),
              std::string::npos)
        << result_.Message();
    EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), 0);
  }

  PendingDocument settled{0, DocumentKind::kReceipt, 7, 10000, 1, "9999078900001234", {}, true};
  std::string error;
  settled.fingerprint = DocumentFingerprint(TFiscalDocument(xml, error).Root());
  test::WriteFile(mark, PendingText(settled));
  link_.sent.clear();
  link_.Answer(cmd::kFF01_GET_FN_STATUS, {FnStatusAnswer(0, 7), FnStatusAnswer(0, 7),
                                          FnStatusAnswer(0, 7), FnStatusAnswer(0, 8)});
  ASSERT_TRUE(Print(xml)) << result_.FullText();
  EXPECT_EQ(link_.Count(cmd::k8D_OPEN_RECEIPT), 1) << "made, not taken for the settled one";
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// The mark's file form: what it keeps reads back the same, and anything
// damaged or foreign reads as nothing.
TEST(PendingDocuments, TheFileFormReadsBackAndRefusesAnythingElse) {
  const PendingDocument document{0x0123456789ABCDEFull,
                                 DocumentKind::kCorrection,
                                 103,
                                 -1250,
                                 2,
                                 "9999078900001234",
                                 1,
                                 false};
  const std::string text = PendingText(document);
  EXPECT_EQ(ParsePending(text), document);
  PendingDocument settled = document;
  settled.settled = true;
  settled.printSetting.reset();
  EXPECT_EQ(ParsePending(PendingText(settled)), settled);
  std::string damaged = text;
  damaged[damaged.find("103")] = '4';
  for (const std::string& bad : {damaged, text.substr(0, text.size() - 3), std::string(),
                                 std::string("tessan pending document 1\n")}) {
    EXPECT_FALSE(ParsePending(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace tessan
