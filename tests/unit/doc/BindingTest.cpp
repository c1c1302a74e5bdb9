// The binding base: converters and their messages, defaults, placeholders
// through missing elements, and the three loaders.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DocTestHelpers.h"
#include "base/Encoding.h"
#include "fpCommon/document/FiscalDocument.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/document/Unfiscal.h"

namespace tessan {
namespace {

using test::LoadedFiscal;
using test::RaisedMessage;

// One document in which each row below finds its own fault: a non-integer "1x", an empty Quantity,
// a Parameters "5" whose "to" half is empty because there is no ";", a date with month 13, a "to"
// half "x", Base64 text "@@", and the lowercase "center" and "base64". Header, Payment and
// PaymentKind are left out so the absence messages can be raised too.
const char* const kSample = R"(<?xml version="1.0" encoding="utf-8"?>
<FiscalDocument DocType="Report">
  <Report ReportType="BriefByNumber" Parameters="5"/>
  <Receipt>
    <Items>
      <Item Name="Чай" Value="1x" Quantity="" PricePerOne="$1F" Department="-3">
        <MarkingData Value="@@"/>
        <Unfiscal>
          <BarCode Value="1" Align="center"/>
          <RawBlock Encoding="base64">QUI=</RawBlock>
        </Unfiscal>
      </Item>
    </Items>
  </Receipt>
  <GetData FiscDocNumber="2026-13-01T00:00:00;x"/>
</FiscalDocument>)";

// at(0) throws std::out_of_range on an empty item list; Receipt() without true raises when the
// element is absent, as the "missing child" rows show for other elements.
const TItem_Tag& FirstItem(const TFiscalDocument_Tag& root) {
  return *root.Receipt().Items().at(0);
}

// The index counts the Unfiscal children in document order: 0 is the BarCode and 1 the RawBlock in
// kSample. Callers static_cast the result, so the index must match the kind they cast to.
const TUnfChild_Tag& UnfChild(const TFiscalDocument_Tag& root, size_t i) {
  return *FirstItem(root).Unfiscal().Items().at(i);
}

// One message row: a label printed on failure, a reader that must raise, and the exact text it
// must raise.
struct MessageCase {
  const char* what;
  std::function<void(const TFiscalDocument_Tag&)> read;
  const char* message;
};

// Each row reads one value from kSample and must raise this exact text. The path lists the element
// first and its ancestors outward, joined by " ~ ". For an attribute, " - " and its name follow.
// For a missing child, " ~ " and the child's name follow. "from" and "to" mark the two halves of a
// ";" pair. A placeholder got with true keeps its full path, so a read that fails deep in an
// absent chain still names every level.
TEST(Converters, FailuresNameTheElementPathAndValue) {
  const MessageCase cases[] = {
      {"integer", [](auto& r) { FirstItem(r).Value().AsInteger(); },
       "Item ~ Receipt ~ FiscalDocument - Value value \"1x\" is not integer"},
      {"empty integer", [](auto& r) { FirstItem(r).Quantity().AsInteger(); },
       "Item ~ Receipt ~ FiscalDocument - Quantity value \"\" is not integer"},
      {"to without ;", [](auto& r) { r.Report().Parameters().AsIntegerTo(); },
       "Report ~ FiscalDocument - Parameters to value \"\" is not integer"},
      {"date-time from", [](auto& r) { r.GetData().FiscDocNumber().AsDateTimeFrom(); },
       "GetData ~ FiscalDocument - FiscDocNumber from value \"2026-13-01T00:00:00\" is not "
       "DateTime: date or time out of range"},
      {"date-time to", [](auto& r) { r.GetData().FiscDocNumber().AsDateTimeTo(); },
       "GetData ~ FiscalDocument - FiscDocNumber to value \"x\" is not DateTime: invalid date"},
      {"empty date-time", [](auto& r) { FirstItem(r).Quantity().AsDateTime(); },
       "Item ~ Receipt ~ FiscalDocument - Quantity value \"\" is not DateTime: empty"},
      {"base64", [](auto& r) { FirstItem(r).MarkingData().Value().AsBase64(); },
       "MarkingData ~ Item ~ Receipt ~ FiscalDocument - Value value \"@@\" is wrong Base64 value"},
      {"enumeration is case-sensitive",
       [](auto& r) { static_cast<const TunfBarCode_Tag&>(UnfChild(r, 0)).Align().AsQRcodeAlign(); },
       "BarCode ~ Unfiscal ~ Item ~ Receipt ~ FiscalDocument - Align value \"center\" is wrong "
       "QRcodeAlign value"},
      {"raw block encoding",
       [](auto& r) { static_cast<const TunfRawBlock_Tag&>(UnfChild(r, 1)).Data(); },
       "RawBlock ~ Unfiscal ~ Item ~ Receipt ~ FiscalDocument - Encoding value \"base64\" is "
       "wrong RawEncoding value"},
      {"missing attribute", [](auto& r) { FirstItem(r).PaymentKind(); },
       "Item ~ Receipt ~ FiscalDocument - PaymentKind attribute is absent"},
      {"missing child", [](auto& r) { r.Header(); }, "FiscalDocument ~ Header tag is absent"},
      {"missing attribute of a placeholder",
       [](auto& r) { r.Receipt().Order(true).Operator(true).Name(); },
       "Operator ~ Order ~ Receipt ~ FiscalDocument - Name attribute is absent"},
      {"missing child of a placeholder", [](auto& r) { r.Header(true).Operator(); },
       "Header ~ FiscalDocument ~ Operator tag is absent"},
  };
  LoadedFiscal doc(kSample);
  for (const auto& c : cases) {
    // The document is loaded once and every reader runs against the same root; a row that raises
    // nothing, or raises other text, fails with its label.
    EXPECT_EQ(RaisedMessage([&] { c.read(doc.Root()); }), c.message) << c.what;
  }
}

TEST(Converters, ReadValuesInEveryForm) {
  // Parameters has a fractional second on its "to" half. FiscDocNumber holds three ";" parts, of
  // which only the first two are read.
  LoadedFiscal doc(R"(<FiscalDocument DocType="receipt">
      <Report ReportType="DetailByDate" Parameters="2026-12-01T08:30:00;2026-12-05T23:59:59.500"/>
      <Receipt><Items>
        <Item Name="Щи «по-домашнему»" Value="-1500" Quantity="+2000" PricePerOne="$1F"/>
      </Items></Receipt>
      <GetData FiscDocNumber="1;5;9"/>
    </FiscalDocument>)");
  const auto& root = doc.Root();
  const auto& item = FirstItem(root);
  EXPECT_EQ(item.Value().AsInteger(), -1500);
  EXPECT_EQ(item.Quantity().AsInteger(), 2000);
  // "$1F" is read as hexadecimal, 0x1F = 31; the leading "+" and "-" on the decimal values are
  // accepted as signs.
  EXPECT_EQ(item.PricePerOne().AsInteger(), 31);  // "$" hexadecimal
  // With "1;5;9", From takes the text before the first ";" (1) and To the next part (5); the third
  // part is never read.
  EXPECT_EQ(root.GetData().FiscDocNumber().AsIntegerFrom(), 1);
  EXPECT_EQ(root.GetData().FiscDocNumber().AsIntegerTo(), 5);

  const auto& params = root.Report().Parameters();
  // The "from" half has no fraction and prints ".000"; the ".500" on the "to" half survives as
  // milliseconds.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", params.AsDateTimeFrom()),
            "2026-12-01 08:30:00.000");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", params.AsDateTimeTo()),
            "2026-12-05 23:59:59.500");
  EXPECT_EQ(root.Report().ReportType().AsReportType(), kReportDetailByDate);

  // Document types match exactly: "receipt" is not "Receipt".
  EXPECT_EQ(root.DocType().AsDocType(), kDocNothing);
  // An unmatched document type gives kDocNothing instead of raising, and the raw text stays
  // readable.
  EXPECT_EQ(root.DocType().AsUTF8(), "receipt");

  const auto& name = item.Name();
  EXPECT_EQ(name.AsUTF8(), "Щи «по-домашнему»");
  EXPECT_EQ(name.AsWideString(), u"Щи «по-домашнему»");
  // The conversion to code page 1251 gives one byte per character: 17 characters, guillemets
  // included, become 17 bytes.
  EXPECT_EQ(name.AsString(kCodePage1251),
            "\xD9\xE8 \xAB\xEF\xEE-\xE4\xEE\xEC\xE0\xF8\xED\xE5\xEC\xF3\xBB");
}

// Each enumeration converter returns the position of the text in its list, named by the
// k-constants. "Top&Bottom", "Code-39" and "25%" show that punctuation is matched as written. An
// unknown report type "x" gives kReportNothing rather than raising.
TEST(Converters, EnumerationsGiveTheirListPositions) {
  struct Case {
    int32_t (T_Attr::*convert)() const;
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {&T_Attr::AsRawEncoding, "No", kRawEncodingNo},
      {&T_Attr::AsRawEncoding, "Base64", kRawEncodingBase64},
      {&T_Attr::AsBarCodeTextPos, "Top&Bottom", kBarCodeTextTopBottom},
      {&T_Attr::AsBarCodeType, "Code-39", kBarCodeCode39},
      {&T_Attr::AsBarCodeType, "QRCode", kBarCodeQRCode},
      {&T_Attr::AsQRcodeCorrLvl, "25%", kQRcodeCorr25},
      {&T_Attr::AsQRcodeAlign, "Right", kQRcodeRight},
      {&T_Attr::AsUnfPosition, "After", kUnfAfter},
      {&T_Attr::AsReportType, "OpenShiftReport", kReportOpenShiftReport},
      {&T_Attr::AsReportType, "x", kReportNothing},
      {&T_Attr::AsDocType, "CancelOrderAsReceipt", kDocCancelOrderAsReceipt},
  };
  for (const auto& c : cases) {
    // No owner element is needed to run a converter on a text; the attribute is named "A" and
    // built from the case's text alone.
    const T_Attr attr(nullptr, "A", c.text, false);
    EXPECT_EQ((attr.*c.convert)(), c.expected) << c.text;
  }
}

TEST(Defaults, AreMarkedAndStayValidWhileMoreAreHandedOut) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt"><Receipt TaxType="0"><Items>
      <Item Name="Хлеб"/></Items></Receipt></FiscalDocument>)");
  const auto& receipt = doc.Root().Receipt();

  // A present attribute ignores the default: the document's "0" is read rather than "5", and
  // IsDefault stays false.
  const T_Attr& present = receipt.TaxType(true, "5");
  EXPECT_FALSE(present.IsDefault());
  EXPECT_EQ(present.AsInteger(), 0);

  const auto& item = FirstItem(doc.Root());
  // An absent attribute asked for with true and a default text gives an attribute marked as
  // default. It is named and owned like a real one, so its error messages can still name the
  // element path.
  const T_Attr& unit = item.QuantityUnitType(true, "0");
  EXPECT_TRUE(unit.IsDefault());
  EXPECT_EQ(unit.AsInteger(), 0);
  EXPECT_EQ(unit.Name(), "QuantityUnitType");
  EXPECT_EQ(unit.Owner(), &item);

  // A second default replaces the first in the element's slot; the first
  // reference must still read correctly.
  const T_Attr& parts = item.PartsPerPackage(true, "7");
  // The element's slot now holds the newest default. The earlier reference `unit` must still read
  // "0", so handing out a second default must not destroy the first.
  EXPECT_EQ(item.DefaultSlot(), &parts);
  EXPECT_EQ(unit.Value(), "0");
  EXPECT_EQ(parts.AsInteger(), 7);
  // An empty default is what "presence tested" readers use.
  EXPECT_TRUE(item.ItemKind(true).IsDefault());
  // With no default text given, the value is the empty string.
  EXPECT_EQ(item.ItemKind(true).Value(), "");
}

TEST(Placeholders, ChainThroughMissingElements) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt"/>)");
  const auto& root = doc.Root();
  // Header(true) gives an absent placeholder instead of raising. Its children asked for with true
  // are placeholders too, so a chain of optional reads never raises.
  const auto& header = root.Header(true);
  EXPECT_TRUE(header.IsAbsent());
  const auto& op = header.Operator(true);
  EXPECT_TRUE(op.IsAbsent());
  EXPECT_EQ(op.Path(), "Operator ~ Header ~ FiscalDocument");
  EXPECT_EQ(op.FindAttribute("TaxPayerIdNum"), nullptr);
  EXPECT_EQ(op.TaxPayerIdNum(true, "").AsUTF8(), "");
  // Looking up a key in absent custom properties gives empty text, not an error.
  EXPECT_EQ(header.CustomProperties(true).Find("{A598C6FD-E347-414C-8E40-E5B846973ACF}"), "");
  EXPECT_TRUE(header.Unfiscal(true).Items().empty());

  // Five levels deep, each one absent, and the innermost path still names every ancestor.
  const auto& deletionOperator = root.Receipt(true).Deletion(true).LinkReceipt(true);
  EXPECT_EQ(deletionOperator.CustomProperties(true).Path(),
            "CustomProperties ~ LinkReceipt ~ Deletion ~ Receipt ~ FiscalDocument");
  EXPECT_TRUE(root.Receipt(true).Items().empty());
  EXPECT_TRUE(root.Payment(true).IsAbsent());
  // Without true, the same element raises, even after a placeholder for it has been handed out.
  EXPECT_EQ(RaisedMessage([&] { root.Payment(); }), "FiscalDocument ~ Payment tag is absent");
  EXPECT_TRUE(root.RawTLVAttributes().empty());
}

TEST(Binding, KeepsTheFirstOfRepeatedSingleChildrenAndIgnoresUndeclared) {
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt" Unknown="1">
      <Report ReportType="X"/><Report ReportType="Z"/>
      <Something><Report ReportType="LastShift"/></Something>
    </FiscalDocument>)");
  // Of the two Report children, the first (X) is bound. The Report nested inside the undeclared
  // Something is not reached.
  EXPECT_EQ(doc.Root().Report().ReportType().AsReportType(), kReportX);
  // The declared list comes from the class, not the document: "Options" is listed though the
  // document lacks it, and "Unknown" is not listed though the document has it.
  EXPECT_EQ(doc.Root().DeclaredAttributes(), (std::vector<std::string_view>{"DocType", "Options"}));
  // Asking for a name the class does not declare is an assertion, not an absent attribute.
  EXPECT_THROW(doc.Root().Attribute("Unknown"), TAssertion);
}

TEST(Binding, AttributesOfDerivedClassesFollowTheirBases) {
  LoadedFiscal doc(R"(<FiscalDocument><Payment Name="Нал" Value="1"/></FiscalDocument>)");
  // The list is compared whole and in order, so any attribute added to Payment or to what it
  // derives from must be added here in its place.
  EXPECT_EQ(doc.Root().Payment().DeclaredAttributes(),
            (std::vector<std::string_view>{"Name", "Code", "Id", "Value", "TypeIndex", "ISOCode",
                                           "Rate", "OriginalValue", "CardNum", "AuthCode",
                                           "PaymentSystem", "CardHolder", "RRN", "TerminalId"}));
}

struct LoaderCase {
  const char* xml;
  const char* expected;  // exact text, or the prefix of a syntax error
};

// An empty expectation means the load must succeed with an empty error. Any other expectation is
// appended to the root name being loaded. The error starts as "stale", so a loader that leaves it
// untouched on success fails the check.
template <class Document>
void CheckLoader(const char* rootName, const LoaderCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::string error = "stale";
    Document doc(cases[i].xml, error);
    const std::string expected =
        *cases[i].expected ? std::string(rootName) + cases[i].expected : std::string();
    // An expectation ending in ": " is only the prefix of a syntax error. The parser's own text
    // follows it, so only the prefix is compared, and something must come after it.
    if (std::string(cases[i].expected).ends_with(": ")) {
      EXPECT_EQ(error.substr(0, expected.size()), expected) << cases[i].xml;
      EXPECT_GT(error.size(), expected.size()) << "parser message appended";
    } else {
      EXPECT_EQ(error, expected) << cases[i].xml;
    }
  }
}

TEST(Loaders, ReportEachFailureWithTheRootName) {
  // Root names are compared case-sensitively: "<fiscaldocument/>" is refused. Empty text, and a
  // declaration followed only by spaces, both count as having no root element.
  const LoaderCase fiscal[] = {
      {"<FiscalDocument DocType=\"X\"/>", ""},
      {"<FiscalDocument><Receipt></FiscalDocument>", " xml loading syntax error: "},
      {"<FiscalDocument DocType=\"X/>", " xml loading syntax error: "},
      {"", " xml root element is absent"},
      {"<?xml version=\"1.0\"?>  ", " xml root element is absent"},
      {"<fiscaldocument/>", " xml root element is not FiscalDocument"},
  };
  CheckLoader<TFiscalDocument>("FiscalDocument", fiscal, std::size(fiscal));
  const LoaderCase unfiscal[] = {
      {"<Unfiscal/>", ""},
      {"<Unfiscal><TextLine></Unfiscal>", " xml loading syntax error: "},
      {"", " xml root element is absent"},
      {"<UNFISCAL/>", " xml root element is not Unfiscal"},
  };
  CheckLoader<TUnfiscal>("Unfiscal", unfiscal, std::size(unfiscal));
  const LoaderCase program[] = {
      {"<ProgramFR/>", ""},
      {"<ProgramFR>", " xml loading syntax error: "},
      {" ", " xml root element is absent"},
      {"<programfr/>", " xml root element is not ProgramFR"},
  };
  CheckLoader<TProgramFR>("ProgramFR", program, std::size(program));
}

TEST(Loaders, BindOnlyWhatLoaded) {
  std::string error;
  // A wrong root leaves the document unbound. Root() still answers with an absent placeholder that
  // carries the expected tag name.
  TFiscalDocument wrongRoot("<fiscaldocument DocType=\"Receipt\"/>", error);
  EXPECT_FALSE(wrongRoot.IsBound());
  EXPECT_TRUE(wrongRoot.Root().IsAbsent());
  EXPECT_EQ(wrongRoot.Root().TagName(), "FiscalDocument");

  // The programming document binds its element before checking the name.
  TProgramFR program("<programfr><ProgramDateTime Source=\"System\"/></programfr>", error);
  // The error is set while IsBound is true, so a caller that looked only at IsBound would accept
  // this text.
  EXPECT_EQ(error, "ProgramFR xml root element is not ProgramFR");
  EXPECT_TRUE(program.IsBound());

  // Text cut off inside the first tag leaves nothing bound.
  TFiscalDocument broken("<FiscalDocument", error);
  EXPECT_FALSE(broken.IsBound());
}

TEST(Loaders, ReadTheHostsTextAsItIsEncoded) {
  std::string error;
  // The host hands over zero-terminated strings: nothing after the zero counts.
  const std::string withZero =
      std::string("<FiscalDocument DocType=\"Receipt\"/>") + '\0' + "garbage<";
  // The empty error shows that the text ends at the zero. Otherwise "garbage<" would be text after
  // the root element, which the next test refuses.
  TFiscalDocument zero(withZero, error);
  EXPECT_EQ(error, "");

  // A document declared in windows-1251 reads as the same UTF-8 names.
  const std::string cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" +
                             Utf8ToCp1251(
                                 "<FiscalDocument DocType=\"Receipt\"><Receipt><Items>"
                                 "<Item Name=\"Пельмени\"/></Items></Receipt>"
                                 "</FiscalDocument>");
  // A text that declares windows-1251 is converted, so the item's name reads back as the same
  // UTF-8.
  TFiscalDocument legacy(cp1251, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(FirstItem(legacy.Root()).Name().AsUTF8(), "Пельмени");

  // A UTF-8 byte order mark is accepted.
  TFiscalDocument bom("\xEF\xBB\xBF<FiscalDocument DocType=\"Receipt\"/>", error);
  EXPECT_EQ(error, "");
}

// A text that is not exactly one document in an encoding the driver reads is
// refused whole: binding its first root, or reading undeclared bytes as
// UTF-8, would print and fiscalise something the host never sent.
TEST(Loaders, RefuseAnythingButOneDocumentInAKnownEncoding) {
  const std::string prefix = "FiscalDocument xml loading syntax error: ";
  const std::string item = Utf8ToCp1251("Пельмени");
  struct Case {
    std::string xml;
    const char* error;  // after the prefix; empty for an accepted text
  };
  // Offsets are byte positions in the text. "<FiscalDocument/>" is 17 bytes, so the second root
  // starts at 17, and the newline moves the CDATA to 18. In the UTF-8 case, the 38-byte
  // declaration plus the 22 bytes of `<FiscalDocument Name="` put the bad pair at 60. Text
  // declared us-ascii is checked as UTF-8 too, so \xFF is refused at 63.
  const Case cases[] = {
      {"<FiscalDocument/><FiscalDocument DocType=\"Receipt\"/>",
       "a second root element <FiscalDocument> at offset 17"},
      {"<FiscalDocument/><Other/>", "a second root element <Other> at offset 17"},
      {"<FiscalDocument/>garbage", "text after the root element at offset 17"},
      {"<FiscalDocument/>\n<![CDATA[x]]>", "text after the root element at offset 18"},
      {"junk<FiscalDocument/>", "text before the root element at offset 0"},
      {"<FiscalDocument/><!DOCTYPE FiscalDocument>", "a document type after the root element"},
      // Code page 1251 bytes without a declaration saying so.
      {"<FiscalDocument><Receipt><Items><Item Name=\"" + item +
           "\"/></Items></Receipt></FiscalDocument>",
       "text is not valid UTF-8 at offset 44"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><FiscalDocument Name=\"\xC0\x80\"/>",
       "text is not valid UTF-8 at offset 60"},
      {"<?xml version=\"1.0\" encoding=\"us-ascii\"?><FiscalDocument Name=\"\xFF\"/>",
       "text is not valid UTF-8 at offset 63"},
      {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><FiscalDocument/>",
       "unsupported encoding \"koi8-r\""},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?><FiscalDocument/>",
       "encoding \"windows-1251\" contradicts the UTF-8 byte-order mark"},
      // What may stand around the one element.
      {"<?xml version=\"1.0\"?>\r\n<!-- host 7 --><FiscalDocument/>\r\n<?done?>\r\n", ""},
      {"<!DOCTYPE FiscalDocument><FiscalDocument/>", ""},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><FiscalDocument Name=\"caf\xE9\"/>", ""},
  };
  for (const Case& c : cases) {
    // "stale" must be overwritten in both outcomes: emptied when the text is accepted, replaced by
    // the message when it is refused, and a refused text must stay unbound.
    std::string error = "stale";
    TFiscalDocument doc(c.xml, error);
    if (*c.error == '\0') {
      EXPECT_EQ(error, "") << c.xml;
      EXPECT_TRUE(doc.IsBound()) << c.xml;
    } else {
      EXPECT_EQ(error, prefix + c.error) << c.xml;
      EXPECT_FALSE(doc.IsBound()) << c.xml;
    }
  }
  std::string error;
  // "latin1" is accepted like "ISO-8859-1", and the single byte \xE9 reads back as the two-byte
  // UTF-8 "é".
  TFiscalDocument latin(
      "<?xml version=\"1.0\" encoding=\"latin1\"?><FiscalDocument "
      "DocType=\"caf\xE9\"/>",
      error);
  EXPECT_EQ(latin.Root().DocType(true, "").AsUTF8(), "café");
}

TEST(Binding, TextContentJoinsAllTextBelowTheElement) {
  std::string error;
  TUnfiscal doc(
      "<Unfiscal><TextBlock>Первая <![CDATA[<вторая>]]><b>третья</b></TextBlock>"
      "</Unfiscal>",
      error);
  ASSERT_EQ(error, "");
  // Plain text, the contents of the CDATA section (taken literally, so "<вторая>" keeps its
  // brackets) and the text of the nested <b> are joined in document order, with nothing added
  // between them.
  EXPECT_EQ(doc.Root().Items().at(0)->TextContent(), "Первая <вторая>третья");
}

}  // namespace
}  // namespace tessan
