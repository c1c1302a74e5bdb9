// The sample host documents under tests/data/documents load and read as the
// device operations will read them.
#include <gtest/gtest.h>

#include <string>

#include "DocTestHelpers.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/document/Unfiscal.h"
#include "fpCommon/fiscal/DocumentChecks.h"
#include "fpCommon/fiscal/TlvTag.h"
#include "support/TestSupport.h"

namespace tessan {
namespace {

std::string Sample(const char* name) {
  // Builds the path under the documents folder of the test data and reads the whole file as text.
  return test::ReadFile(test::DataFile(std::string("documents/") + name));
}

TEST(SampleDocuments, FiscalDocumentsLoadWithTheirTypes) {
  struct Case {
    const char* file;
    int32_t docType;
  };
  const Case cases[] = {
      {"sale.xml", kDocReceipt},
      {"return.xml", kDocReturn},
      {"correction2.xml", kDocCorrectionReceipt2},
      {"correction.xml", kDocCorrectionReceipt},
      {"marking-sale.xml", kDocReceipt},
      {"check-marking.xml", kDocCheckMarking},
      {"get-document-data.xml", kDocGetDocumentData},
      {"report-x.xml", kDocReport},
      {"report-z.xml", kDocReport},
      {"report-brief-by-date.xml", kDocReport},
      {"report-detail-by-date.xml", kDocReport},
      {"report-brief-by-number.xml", kDocReport},
      {"cash-in.xml", kDocCashInOut},
      {"cash-out.xml", kDocCashInOut},
  };
  // Every sample must load without error, carry its expected type and pass
  // CheckFiscalDocumentValues with no warnings. Two samples map to one type each for the four
  // kinds of report and for cash-in and cash-out.
  for (const auto& c : cases) {
    std::string error;
    TFiscalDocument doc(Sample(c.file), error);
    ASSERT_EQ(error, "") << c.file;
    EXPECT_EQ(doc.Root().DocType().AsDocType(), c.docType) << c.file;
    // The samples are meant to be correct: no pre-check warnings.
    EXPECT_TRUE(CheckFiscalDocumentValues(doc.Root()).empty()) << c.file;
  }
}

TEST(SampleDocuments, SaleAddsUp) {
  std::string error;
  TFiscalDocument doc(Sample("sale.xml"), error);
  ASSERT_EQ(error, "");
  const auto& receipt = doc.Root().Receipt();
  // ASSERT, because Items()[0] is read further down.
  ASSERT_EQ(receipt.Items().size(), 3u);
  int64_t total = 0;
  for (const auto& item : receipt.Items()) {
    EXPECT_FALSE(item->Taxes().empty());
    total += item->SumToPay();
  }
  // Discount values are added with their own sign, just as the payments are summed below. The two
  // sums must meet at 140000.
  for (const auto& rounding : receipt.Discounts())
    total += rounding->Value().AsInteger();
  int64_t paid = 0;
  for (const auto& payment : receipt.Payments())
    paid += payment->Value().AsInteger();
  EXPECT_EQ(total, 140000);
  EXPECT_EQ(paid, total);
  EXPECT_EQ(receipt.Items()[0]->Name().AsUTF8(), "Борщ украинский с пампушками");
  // Reads the custom property stored under this key in the header.
  EXPECT_EQ(doc.Root().Header().CustomProperties().Find("{A598C6FD-E347-414C-8E40-E5B846973ACF}"),
            "guest@example.ru");
  EXPECT_EQ(doc.Root().Footer().Unfiscal().Items().size(), 2u);
}

TEST(SampleDocuments, FiscalDataOfCorrectionsAndMarkedItems) {
  std::string error;
  TFiscalDocument correction2(Sample("correction2.xml"), error);
  ASSERT_EQ(error, "");
  const auto& ffd2 = correction2.Root().FFD();
  EXPECT_EQ(ffd2.FindTag(1054).AsInteger(), 1);
  // Tag 1178 is read as a DateTime and compared with midnight at the start of the day.
  EXPECT_EQ(ffd2.FindTag(1178).AsDateTime(), EncodeDateTime({2026, 12, 4, 0, 0, 0, 0}));
  EXPECT_EQ(ffd2.FindTag(1192).AsUTF8(), "Коррекция выручки за 04.12.2026");

  TFiscalDocument correction(Sample("correction.xml"), error);
  ASSERT_EQ(error, "");
  const auto& ffd = correction.Root().FFD();
  EXPECT_EQ(ffd.FindTag(1020).AsInteger(), 150000);
  // Tag 1215 is absent from correction.xml, so FindTag with true gives a default-marked value
  // instead of raising.
  EXPECT_TRUE(ffd.FindTag(1215, true, "0").IsDefault());
  EXPECT_EQ(ffd.FindTag(1177).AsUTF8(), "Самостоятельная коррекция выручки");

  TFiscalDocument marking(Sample("marking-sale.xml"), error);
  ASSERT_EQ(error, "");
  const auto& item = *marking.Root().Receipt().Items().at(0);
  // AsBase64 gives the decoded bytes, of which only the first 16 are compared.
  EXPECT_EQ(item.MarkingData().Value().AsBase64().substr(0, 16), "0104606203098187");
  // The item's raw TLV attributes are built under tag 1059. Every child must encode without
  // raising, and tag 1016 must be found among them.
  const TTLVtagPtr tree = BuildTLVTree(1059, item.RawTLVAttributes());
  for (const auto& child : tree->Children())
    EXPECT_NO_THROW(child->EncodeTLV()) << child->Tag();
  EXPECT_EQ(tree->Find(1016)->Value(), "7728168971");
  // The document-level raw TLVs, built under tag 1, give exactly two children.
  const TTLVtagPtr receiptTree = BuildTLVTree(1, marking.Root().RawTLVAttributes());
  EXPECT_EQ(receiptTree->ChildCount(), 2u);
}

TEST(SampleDocuments, ReportsCarryTheirRanges) {
  std::string error;
  TFiscalDocument byNumber(Sample("report-brief-by-number.xml"), error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(byNumber.Root().Report().ReportType().AsReportType(), kReportBriefByNumber);
  EXPECT_EQ(byNumber.Root().Report().Parameters().AsIntegerTo(), 151);
  TFiscalDocument byDate(Sample("report-detail-by-date.xml"), error);
  ASSERT_EQ(error, "");
  // The "from" date of the range must come strictly before the "to" date.
  EXPECT_LT(byDate.Root().Report().Parameters().AsDateTimeFrom(),
            byDate.Root().Report().Parameters().AsDateTimeTo());
  TFiscalDocument cashOut(Sample("cash-out.xml"), error);
  // Cash-in and cash-out share one document type; in this sample the payment value is negative,
  // -15000.
  EXPECT_EQ(cashOut.Root().Payment().Value().AsInteger(), -15000);
  TFiscalDocument data(Sample("get-document-data.xml"), error);
  EXPECT_EQ(data.Root().GetData().FiscDocNumber().AsInteger(), 100);
}

TEST(SampleDocuments, UnfiscalHoldsEveryKindAndReadsWithoutErrors) {
  std::string error;
  TUnfiscal doc(Sample("unfiscal.xml"), error);
  ASSERT_EQ(error, "");
  // Indexed by Kind(), so the kinds are taken to run from 0 to kUnfAddInfo; every slot must be set
  // for the file to cover each kind.
  bool seen[kUnfAddInfo + 1] = {};
  int barcodeTypes = 0;
  for (const auto& child : doc.Root().Items()) {
    seen[child->Kind()] = true;
    if (child->Kind() == kUnfBarCode) {
      const auto& barcode = static_cast<const TunfBarCode_Tag&>(*child);
      // One bit per barcode type. The final 0xF means types 0 to 3 each appear at least once, and
      // the Read calls must not raise for any of them.
      barcodeTypes |= 1 << barcode.ReadType();
      EXPECT_NO_THROW(barcode.ReadAlign());
      EXPECT_NO_THROW(barcode.ReadCorrectionLevel());
      EXPECT_NO_THROW(barcode.ReadTextPosition());
    }
    if (child->Kind() == kUnfRawBlock) {
      EXPECT_FALSE(static_cast<const TunfRawBlock_Tag&>(*child).Data().empty());
    }
  }
  for (bool kind : seen)
    EXPECT_TRUE(kind);
  EXPECT_EQ(barcodeTypes, 0xF);
}

TEST(SampleDocuments, ProgramDocument) {
  std::string error;
  TProgramFR doc(Sample("program.xml"), error);
  ASSERT_EQ(error, "");
  // The source is read back as text in code page 1251.
  EXPECT_EQ(doc.Root().ProgramDateTime().Source().AsString(1251), "System");
  EXPECT_EQ(doc.Root().ProgramDepartments().Departments().size(), 3u);
  EXPECT_EQ(doc.Root().Taxes().size(), 2u);
}

}  // namespace
}  // namespace tessan
