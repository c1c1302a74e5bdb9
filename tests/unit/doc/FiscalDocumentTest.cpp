// The fiscal document's vocabulary: document types, containers and repeated
// children, custom properties, the FFD tag lookup and the two replies.
#include <gtest/gtest.h>

#include <string>

#include "DocTestHelpers.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/document/FiscalDocumentReturn.h"

namespace tessan {
namespace {

using test::LoadedFiscal;
using test::RaisedMessage;

// The two documents differ: without a DocType attribute, the accessor raises an error whose text
// starts with the element's path. An unrecognised text such as "Sale" does not raise; it reads as
// kDocNothing.
TEST(DocType, IsRequiredAndUnknownTextsMeanNothing) {
  LoadedFiscal missing("<FiscalDocument/>");
  EXPECT_EQ(RaisedMessage([&] { missing.Root().DocType(); }),
            "FiscalDocument - DocType attribute is absent");
  LoadedFiscal unknown("<FiscalDocument DocType=\"Sale\"/>");
  EXPECT_EQ(unknown.Root().DocType().AsDocType(), kDocNothing);
}

// Every index in [0, kDocTypeCount) and [0, kReportTypeCount) must survive a round trip through
// its name. Indexes outside the table, such as 25 or -1, give an empty name, and kDocNothing has
// an empty description. The taxation system names are checked at 0 and 5, and index 6 already
// gives "".
TEST(DocType, TableNamesAndDescriptions) {
  for (int32_t type = 0; type < kDocTypeCount; ++type) {
    EXPECT_EQ(DocTypeFromName(DocTypeName(type)), type);
  }
  EXPECT_EQ(DocTypeName(kDocCorrectionReceipt2), "CorrectionReceipt2");
  EXPECT_EQ(DocTypeDescription(kDocCorrectionReceipt2), "Чек коррекции по ФФД 1.1+");
  EXPECT_EQ(DocTypeDescription(kDocReport), "Отчёты (X, Z, специальные)");
  EXPECT_EQ(DocTypeDescription(kDocNothing), "");
  EXPECT_EQ(DocTypeName(25), "");
  EXPECT_EQ(DocTypeName(-1), "");
  for (int32_t type = 0; type < kReportTypeCount; ++type) {
    EXPECT_EQ(ReportTypeFromName(ReportTypeName(type)), type);
  }
  EXPECT_EQ(TaxationSystemName(0), "Общая");
  EXPECT_EQ(TaxationSystemName(5), "Патентная система налогообложения");
  EXPECT_EQ(TaxationSystemName(6), "");
}

// For a missing child tag, the error text joins the path with " ~ " instead of " - ". Passing true
// makes Footer and Invoice return an absent placeholder rather than raise. A Receipt with no Items
// container yields an empty list.
TEST(Children, RequiredAndOptionalSingleChildren) {
  LoadedFiscal doc("<FiscalDocument DocType=\"Receipt\"><Receipt/></FiscalDocument>");
  const auto& root = doc.Root();
  EXPECT_EQ(RaisedMessage([&] { root.Header(); }), "FiscalDocument ~ Header tag is absent");
  EXPECT_TRUE(root.Footer(true).IsAbsent());
  EXPECT_TRUE(root.Invoice(true).IsAbsent());
  EXPECT_FALSE(root.Receipt().IsAbsent());
  EXPECT_TRUE(root.Receipt().Items().empty());
}

// The second Receipt's item is never seen, because Root().Receipt() reads the first Receipt
// element.
TEST(Children, ContainersAndRepeatedChildrenKeepDocumentOrder) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt">
    <Payment Name="Внесение" Value="1" TypeIndex="1"/>
    <Receipt>
      <Items/>
      <Items><Item Name="в другом контейнере"/></Items>
      <Payments>
        <Payment Name="Карта" Value="500" TypeIndex="2"/>
        <Payment Name="Наличные" Value="300" TypeIndex="1"/>
      </Payments>
    </Receipt>
    <Receipt><Items><Item Name="второй чек"/></Items></Receipt>
  </FiscalDocument>)");
  const auto& receipt = doc.Root().Receipt();
  // Only the first Items container holds the items.
  EXPECT_TRUE(receipt.Items().empty());
  // Payments come back in document order: "Карта" before "Наличные".
  ASSERT_EQ(receipt.Payments().size(), 2u);
  EXPECT_EQ(receipt.Payments()[0]->Name().AsUTF8(), "Карта");
  EXPECT_EQ(receipt.Payments()[1]->Name().AsUTF8(), "Наличные");
  // Members of a container take the element above it as parent.
  EXPECT_EQ(receipt.Payments()[1]->Path(), "Payment ~ Receipt ~ FiscalDocument");
  // The Payment placed directly under the root is read by the root's own accessor. It is kept
  // apart from the receipt's Payments container.
  EXPECT_EQ(doc.Root().Payment().Name().AsUTF8(), "Внесение");
}

// A single Item carries every kind of part, so one load exercises all of the item's child lists
// and the free-form CustomData.
TEST(Children, ItemPartsAndCustomDataOfAnyName) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt"><Receipt><Items>
    <Item Name="Стейк" Value="120000">
      <Discounts>
        <Discount Name="Скидка" Value="-10000"><Taxes><Tax TaxRateIndex="1"/></Taxes></Discount>
        <Discount Name="Надбавка" Value="2500"/>
      </Discounts>
      <DiscInfos><DiscInfo Name="Инфо" Value="-1"/></DiscInfos>
      <Taxes><Tax TaxRateIndex="2"/><Tax TaxRateIndex="1"/></Taxes>
      <Barcodes><Barcode Value="4601234567893"/></Barcodes>
      <Voids><Void Name="Отмена" Quantity="1000"/></Voids>
      <CustomData><Cook>Андрей</Cook><Grill degree="medium">да</Grill>текст</CustomData>
      <MarkingData Value="MDQ2MDYyMDMwOTgxODc="/>
      <RawTLVAttributes><TLVSTR Id="1191" Value="x"/></RawTLVAttributes>
    </Item>
  </Items></Receipt></FiscalDocument>)");
  const auto& item = *doc.Root().Receipt().Items().at(0);
  // 112500 = 120000 − 10000 + 2500: both Discounts are applied with their signs. The DiscInfo
  // value of −1 does not enter the sum.
  EXPECT_EQ(item.SumToPay(), 112500);
  // Taxes nested under a Discount are kept apart from the item's own Taxes list read on the next
  // lines.
  EXPECT_EQ(item.Discounts().at(0)->Taxes().at(0)->TaxRateIndex().AsInteger(), 1);
  EXPECT_EQ(item.DiscInfos().size(), 1u);
  EXPECT_EQ(item.Taxes().at(0)->TaxRateIndex().AsInteger(), 2);
  EXPECT_EQ(item.Barcodes().at(0)->Value().AsUTF8(), "4601234567893");
  EXPECT_EQ(item.Voids().at(0)->Quantity().AsInteger(), 1000);
  // CustomData keeps both elements and bare text in document order. Text nodes carry the name
  // "#text".
  ASSERT_EQ(item.CustomData().size(), 3u);
  EXPECT_EQ(item.CustomData()[0]->TagName(), "Cook");
  EXPECT_EQ(item.CustomData()[0]->TextContent(), "Андрей");
  EXPECT_EQ(item.CustomData()[1]->TagName(), "Grill");
  EXPECT_EQ(item.CustomData()[2]->TagName(), "#text");
  EXPECT_EQ(item.CustomData()[2]->TextContent(), "текст");
  EXPECT_TRUE(item.HasMarkingData());
  EXPECT_EQ(item.MarkingData().Value().AsBase64(), "04606203098187");
  // With only Value given, ReadEstimatedStatus defaults to 255 and ReadNoOnline to 0.
  EXPECT_EQ(item.MarkingData().ReadEstimatedStatus(), 255);
  EXPECT_EQ(item.MarkingData().ReadNoOnline(), 0);
  // RawTLVAttributes is handed back as a pugixml node, so its children are read through the
  // pugixml API.
  EXPECT_EQ(std::string(item.RawTLVAttributes().first_child().name()), "TLVSTR");
}

// Find matches names after trimming surrounding whitespace (the first Name has a newline before it
// and a tab after it) and ignores letter case. The first matching property wins, so the upper-case
// duplicate's "второй" is never returned.
TEST(CustomProperties, LookupTrimsAndIgnoresCase) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt"><Header><CustomProperties>
    <CustomProp><Data>без имени</Data></CustomProp>
    <CustomProp><Name>
      {a598c6fd-e347-414c-8e40-e5b846973acf}	</Name><Data>buyer@example.ru</Data></CustomProp>
    <CustomProp><Name>{A598C6FD-E347-414C-8E40-E5B846973ACF}</Name><Data>второй</Data></CustomProp>
    <CustomProp><Name>{2A8EF470-821B-43B6-B16E-2517DDD1F768}</Name></CustomProp>
  </CustomProperties></Header></FiscalDocument>)");
  const auto& props = doc.Root().Header().CustomProperties();
  EXPECT_EQ(props.Find("{A598C6FD-E347-414C-8E40-E5B846973ACF}"), "buyer@example.ru");
  EXPECT_EQ(props.Find("{2A8EF470-821B-43B6-B16E-2517DDD1F768}"), "");  // no Data
  EXPECT_EQ(props.Find("{44727918-5294-40F8-9FF8-65270A8E2C9C}"), "");  // no such property
  // The property with no Name answers a lookup for the empty string.
  EXPECT_EQ(props.Find(""), "без имени");  // a missing Name reads as empty
}

// FindTag looks at the TLVs placed directly in FFD before it looks inside STLV structures. Tag
// 1177 appears first inside STLV 1174 and again directly, and the direct "прямой" wins. Tag 1179
// exists only inside the structure, so it is still found there.
TEST(FfdLookup, DirectTagsComeBeforeStructures) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="CorrectionReceipt2"><FFD>
    <STLV Tag="1174">
      <TLV Tag="1177" Value="из структуры"/>
      <TLV Tag="1179" Value="№ 5"/>
    </STLV>
    <TLV Tag="1177" Value="прямой"/>
    <TLV Tag="1192"/>
    <TLV Tag="1192" Value="со значением"/>
  </FFD></FiscalDocument>)");
  const auto& ffd = doc.Root().FFD();
  EXPECT_EQ(ffd.FindTag(1177).AsUTF8(), "прямой");
  EXPECT_EQ(ffd.FindTag(1179).AsUTF8(), "№ 5");
  // A TLV without Value is passed over.
  EXPECT_EQ(ffd.FindTag(1192).AsUTF8(), "со значением");

  // With the optional flag and a default of "0", a missing tag yields a default attribute named
  // TLV_Tag_1173 whose integer value is 0. Without the flag, a missing tag raises the "Required
  // TLV" error.
  const T_Attr& missing = ffd.FindTag(1173, true, "0");
  EXPECT_TRUE(missing.IsDefault());
  EXPECT_EQ(missing.Name(), "TLV_Tag_1173");
  EXPECT_EQ(missing.AsInteger(), 0);
  EXPECT_EQ(RaisedMessage([&] { ffd.FindTag(1178); }), "Required TLV Tag=\"1178\" is missed");
  // Not given at all: the placeholder FFD answers the same way.
  LoadedFiscal bare("<FiscalDocument DocType=\"Receipt\"/>");
  // FFD(true) on a document without FFD gives a placeholder whose FindTag honours the same
  // optional flag and default.
  EXPECT_TRUE(bare.Root().FFD(true).FindTag(1228, true, "").IsDefault());
}

// The lookup is for 1173, but the scan meets the TLV with Tag="tag" first. It raises there, naming
// that element's path, instead of reporting 1173 as missing.
TEST(FfdLookup, MalformedTagNumberIsReported) {
  LoadedFiscal doc(R"(<FiscalDocument><FFD><TLV Tag="tag" Value="1"/></FFD></FiscalDocument>)");
  EXPECT_EQ(RaisedMessage([&] { doc.Root().FFD().FindTag(1173); }),
            "TLV ~ FFD ~ FiscalDocument - Tag value \"tag\" is not integer");
}

// Parameters "1;5" are split at the semicolon into a from value of 1 and a to value of 5.
TEST(Report, RangeParameters) {
  LoadedFiscal numbers(R"(<FiscalDocument DocType="Report">
    <Report ReportType="BriefByNumber" Parameters="1;5"/></FiscalDocument>)");
  const auto& params = numbers.Root().Report().Parameters();
  EXPECT_EQ(params.AsIntegerFrom(), 1);
  EXPECT_EQ(params.AsIntegerTo(), 5);

  LoadedFiscal single(R"(<FiscalDocument DocType="Report">
    <Report ReportType="BriefByNumber" Parameters="1"/></FiscalDocument>)");
  // When there is no semicolon, the whole text is the from value and the to value is empty.
  // Reading the empty to value as an integer raises the error shown.
  EXPECT_EQ(single.Root().Report().Parameters().AsIntegerFrom(), 1);
  EXPECT_EQ(RaisedMessage([&] { single.Root().Report().Parameters().AsIntegerTo(); }),
            "Report ~ FiscalDocument - Parameters to value \"\" is not integer");
}

// A reply with nothing added serialises as a self-closing root. Each Add call appends one child
// element in call order, and "&" inside GlobalId is written escaped as "&amp;". The DocumentData
// element always carries Format="TLVbase64" next to the given form number.
TEST(Replies, FiscalDocumentReturnAppendsInCallOrder) {
  TFiscalDocumentReturn reply;
  EXPECT_EQ(reply.Text(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><FiscalDocumentReturn/>");
  reply.AddCheckMarkingInfo("0", "проверка пройдена, маркировка валидная", "0104606203098187");
  reply.AddDocumentInfo("t=20261205T123456&s=1400.00&fn=7281440500123456&i=3821&fp=2715034478&n=1");
  reply.AddDocumentData(3, "AwCPAA==");
  EXPECT_EQ(reply.Text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><FiscalDocumentReturn>"
            "<CheckMarkingInfo Result=\"0\" Message=\"проверка пройдена, маркировка валидная\" "
            "MarkSign=\"0104606203098187\"/>"
            "<DocumentInfo GlobalId=\"t=20261205T123456&amp;s=1400.00&amp;fn=7281440500123456"
            "&amp;i=3821&amp;fp=2715034478&amp;n=1\"/>"
            "<DocumentData Form=\"3\" Format=\"TLVbase64\" Value=\"AwCPAA==\"/>"
            "</FiscalDocumentReturn>");
}

// TZReportData takes nine strings in this order: POS_ID, ZReportNumber, CashInValue, PayCashValue,
// PayNonCashValue, DayValue, ReturnValue, TaxValue, Total. Empty figures are left out of the
// element. The CounterValues wrapper appears only when counters are added, and an empty ValueKeyID
// is still written as "".
TEST(Replies, ZReportDataWritesOnlyGivenFiguresAndItsCounters) {
  TZReportData sparse("0001234567", "", "", "", "", "", "", "", "140000");
  EXPECT_EQ(sparse.Text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<ZReportData POS_ID=\"0001234567\" Total=\"140000\"/>");

  TZReportData full("A", "12", "500000", "1", "2", "3", "4", "5", "6");
  full.AddCounter("Global_1", "{25E19D75-EFA5-4B57-BD29-DDB14A2E1F64}", "1400.00");
  full.AddCounter("CASH_RGST_241", "", "15000");
  EXPECT_EQ(full.Text(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<ZReportData POS_ID=\"A\" ZReportNumber=\"12\" CashInValue=\"500000\" "
            "PayCashValue=\"1\" PayNonCashValue=\"2\" DayValue=\"3\" ReturnValue=\"4\" "
            "TaxValue=\"5\" Total=\"6\"><CounterValues>"
            "<CounterValue SourceID=\"Global_1\" "
            "ValueKeyID=\"{25E19D75-EFA5-4B57-BD29-DDB14A2E1F64}\" Value=\"1400.00\"/>"
            "<CounterValue SourceID=\"CASH_RGST_241\" ValueKeyID=\"\" Value=\"15000\"/>"
            "</CounterValues></ZReportData>");
}

}  // namespace
}  // namespace tessan
