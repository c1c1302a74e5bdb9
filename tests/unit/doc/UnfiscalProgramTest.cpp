// The non-fiscal print document (ordered child items, raw data, barcode
// defaults) and the programming document.
#include <gtest/gtest.h>

#include <string>

#include "DocTestHelpers.h"
#include "fpCommon/document/ProgramFR.h"
#include "fpCommon/document/Unfiscal.h"

namespace tessan {
namespace {

using test::RaisedMessage;

// Loads a non-fiscal document and records any load error in the test. Item(i) uses at(), so an
// index past the end throws std::out_of_range instead of reading past the list.
struct LoadedUnfiscal {
  explicit LoadedUnfiscal(const std::string& xml) : doc(xml, error) { EXPECT_EQ(error, ""); }
  const TUnfChild_Tag& Item(size_t i) const { return *doc.Root().Items().at(i); }
  std::string error;
  TUnfiscal doc;
};

// Items of every kind share one list in document order. Unlike the TLV reader, this reader matches
// element names by case: the lower-case "textline" and the bare "text" are not taken. That is why
// index 2 holds "C" and the list has 12 entries for 14 written items.
TEST(Unfiscal, ChildrenKeepDocumentOrderAcrossKinds) {
  LoadedUnfiscal u(R"(<Unfiscal>
    <TextLine Text="A"/><Beep/><textline Text="B"/>text<TextLine Text="C"/>
    <Wait/><Pass/><Drawer Number="1"/><Logo Number="1-5"/><AddInfo Name="n" Data="d"/>
    <TextPart Text="D"/><TextBlock>E</TextBlock><RawBlock>F</RawBlock><BarCode Value="1"/>
  </Unfiscal>)");
  std::vector<TUnfKind> kinds;
  for (const auto& item : u.doc.Root().Items())
    kinds.push_back(item->Kind());
  EXPECT_EQ(kinds, (std::vector<TUnfKind>{kUnfTextLine, kUnfBeep, kUnfTextLine, kUnfWait, kUnfPass,
                                          kUnfDrawer, kUnfLogo, kUnfAddInfo, kUnfTextPart,
                                          kUnfTextBlock, kUnfRawBlock, kUnfBarCode}));
  EXPECT_EQ(static_cast<const TunfTextLine_Tag&>(u.Item(2)).Text().AsUTF8(), "C");
  // Wait without MSecs reads 0, and Pass without Lines reads 1.
  EXPECT_EQ(static_cast<const TunfWait_Tag&>(u.Item(3)).ReadMSecs(), 0);
  EXPECT_EQ(static_cast<const TunfPass_Tag&>(u.Item(4)).ReadLines(), 1);
  EXPECT_EQ(static_cast<const TunfLogo_Tag&>(u.Item(6)).Number().AsUTF8(), "1-5");
}

// An empty Unfiscal element reads CutAfter as false, Slip as 0 and Position as kUnfBefore. Setting
// Position="After" gives kUnfAfter.
TEST(Unfiscal, BlockAttributesAndTheirDefaults) {
  LoadedUnfiscal plain("<Unfiscal/>");
  EXPECT_FALSE(plain.doc.Root().ReadCutAfter());
  EXPECT_EQ(plain.doc.Root().ReadSlip(), 0);
  EXPECT_EQ(plain.doc.Root().ReadPosition(), kUnfBefore);

  LoadedUnfiscal set(R"(<Unfiscal CutAfter="1" Slip="1" Position="After"/>)");
  EXPECT_TRUE(set.doc.Root().ReadCutAfter());
  EXPECT_EQ(set.doc.Root().ReadPosition(), kUnfAfter);
}

// A bare TextLine prints on 1 tape at normal width and has no font number (nullopt). Each
// attribute that is given overrides its own default only.
TEST(Unfiscal, TextAttributesAsThePrinterReadsThem) {
  LoadedUnfiscal u(R"(<Unfiscal>
    <TextLine Text="x"/>
    <TextLine Text="y" Tapes="2" BigWidth="1" BigHeight="0" FontNum="4"/>
  </Unfiscal>)");
  const auto& plain = static_cast<const TunfTextLine_Tag&>(u.Item(0));
  EXPECT_EQ(plain.ReadTapes(), 1);
  EXPECT_FALSE(plain.ReadBigWidth());
  EXPECT_EQ(plain.ReadFontNum(), std::nullopt);
  const auto& set = static_cast<const TunfTextLine_Tag&>(u.Item(1));
  EXPECT_EQ(set.ReadTapes(), 2);
  EXPECT_TRUE(set.ReadBigWidth());
  EXPECT_FALSE(set.ReadBigHeight());
  EXPECT_EQ(set.ReadFontNum(), 4);
  // AsString(1251) converts the text to code page 1251. The plain ASCII "y" is unchanged by the
  // conversion.
  EXPECT_EQ(set.Text().AsString(1251), "y");
}

// Encoding="No" and a missing Encoding both return the text unchanged. Only "Base64" decodes it:
// "QUI=" becomes "AB". Invalid Base64 raises only when Data() is read, not at load.
TEST(Unfiscal, RawBlockData) {
  LoadedUnfiscal u(R"(<Unfiscal>
    <RawBlock Encoding="No">QUI=</RawBlock>
    <RawBlock Encoding="Base64">QUI=</RawBlock>
    <RawBlock>QUI=</RawBlock>
    <RawBlock Encoding="Base64">Q</RawBlock>
  </Unfiscal>)");
  auto data = [&](size_t i) { return static_cast<const TunfRawBlock_Tag&>(u.Item(i)).Data(); };
  EXPECT_EQ(data(0), "QUI=");
  EXPECT_EQ(data(1), "AB");
  EXPECT_EQ(data(2), "QUI=");
  EXPECT_EQ(RaisedMessage([&] { data(3); }),
            "RawBlock ~ Unfiscal - text value \"Q\" is wrong Base64 value");
}

// An unset BarCode means EAN-13, text below, width 2, height 100, centred, 30% correction level,
// and no flow text lines.
TEST(Unfiscal, BarCodeDefaultsAndRequiredValue) {
  LoadedUnfiscal u(R"(<Unfiscal><BarCode Value="4601234567893"/><BarCode Type="QRCode"/>
    <BarCode Value="x" Type="QRCode" TextPosition="No" CorrectionLevel="7%" Align="Right"
             Width="3" Height="50" FlowTextLines="2"/></Unfiscal>)");
  const auto& defaults = static_cast<const TunfBarCode_Tag&>(u.Item(0));
  EXPECT_EQ(defaults.ReadType(), kBarCodeEAN13);
  EXPECT_EQ(defaults.ReadTextPosition(), kBarCodeTextBottom);
  EXPECT_EQ(defaults.ReadWidth(), 2);
  EXPECT_EQ(defaults.ReadHeight(), 100);
  EXPECT_EQ(defaults.ReadAlign(), kQRcodeCenter);
  EXPECT_EQ(defaults.ReadCorrectionLevel(), kQRcodeCorr30);
  EXPECT_EQ(defaults.ReadFlowTextLines(), 0);
  EXPECT_EQ(defaults.Value().AsUTF8(), "4601234567893");

  // A BarCode without Value still loads. The error is raised only when Value() is read.
  EXPECT_EQ(RaisedMessage([&] { static_cast<const TunfBarCode_Tag&>(u.Item(1)).Value(); }),
            "BarCode ~ Unfiscal - Value attribute is absent");

  const auto& set = static_cast<const TunfBarCode_Tag&>(u.Item(2));
  EXPECT_EQ(set.ReadType(), kBarCodeQRCode);
  EXPECT_EQ(set.ReadTextPosition(), kBarCodeTextNo);
  EXPECT_EQ(set.ReadCorrectionLevel(), kQRcodeCorr7);
  EXPECT_EQ(set.ReadAlign(), kQRcodeRight);
  EXPECT_EQ(set.ReadWidth(), 3);
  EXPECT_EQ(set.ReadHeight(), 50);
  EXPECT_EQ(set.ReadFlowTextLines(), 2);
}

// Departments keep document order (Number 2 before 1) and are not sorted. The one without Number
// loads, and raises only when its Number is read.
TEST(ProgramFR, DepartmentsInOrderAndPlaceholders) {
  std::string error;
  TProgramFR doc(R"(<ProgramFR><ProgramDepartments DefaultDepartmentName="Прочее">
      <Department Number="2" Name="Бар"/><Department Number="1" Name="Кухня"/>
      <Department Name="Без номера"/>
    </ProgramDepartments></ProgramFR>)",
                 error);
  ASSERT_EQ(error, "");
  const auto& root = doc.Root();
  // ProgramDateTime(true) returns an absent placeholder, so reading its Source with the optional
  // flag yields the default "". A missing Taxes element gives an empty list.
  EXPECT_TRUE(root.ProgramDateTime(true).IsAbsent());
  EXPECT_EQ(root.ProgramDateTime(true).Source(true, "").AsString(1251), "");
  EXPECT_TRUE(root.Taxes().empty());
  const auto& departments = root.ProgramDepartments(true);
  EXPECT_EQ(departments.DefaultDepartmentName(true, "").AsWideString(), u"Прочее");
  ASSERT_EQ(departments.Departments().size(), 3u);
  EXPECT_EQ(departments.Departments()[0]->Number().AsInteger(), 2);
  EXPECT_EQ(departments.Departments()[1]->Name().AsWideString(), u"Кухня");
  EXPECT_EQ(RaisedMessage([&] { departments.Departments()[2]->Number(); }),
            "Department ~ ProgramDepartments ~ ProgramFR - Number attribute is absent");
}

}  // namespace
}  // namespace tessan
