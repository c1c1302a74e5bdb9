// TLV packers and raw fiscal attribute trees: byte layouts, encodings of
// each type with their errors, reading from XML, and the depth-first search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DocTestHelpers.h"
#include "base/Text.h"
#include "fpCommon/fiscal/TlvPack.h"
#include "fpCommon/fiscal/TlvTag.h"

namespace tessan {
namespace {

using test::RaisedMessage;

// Builds a TDateTime from calendar fields, with milliseconds set to zero.
TDateTime Date(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
  return EncodeDateTime({y, m, d, hh, nn, ss, 0});
}

// The source name of the TAssertion the call raises, or "".
std::string AssertionSource(const std::function<void()>& call) {
  try {
    call();
  } catch (const TAssertion& e) {
    // Source() names the module that raised the assertion. The tests below use it to tell the TLV
    // utility checks apart from the raw attribute checks.
    return e.Source();
  }
  return "";
}

// The tag and the length each take two little-endian bytes ahead of the value. For example, 1008 =
// 0x03F0 gives "F0 03", and length 2 gives "02 00".
TEST(TlvPack, LayoutsAreLittleEndian) {
  EXPECT_EQ(HexDump(PackTLV(1008, "AB")), "F0 03 02 00 41 42");
  EXPECT_EQ(HexDump(PackTLV(65535, "")), "FF FF 00 00");
  EXPECT_EQ(HexDump(PackByte(255)), "FF");
  EXPECT_EQ(HexDump(PackUInt16(1000)), "E8 03");
  EXPECT_EQ(HexDump(PackUInt32(0x12345678)), "78 56 34 12");
  EXPECT_EQ(HexDump(PackUInt64(0x0102030405060708LL)), "08 07 06 05 04 03 02 01");
  EXPECT_EQ(HexDump(PackUnixTime(Date(1970, 1, 1))), "00 00 00 00");
  // 1796472000 = 0x6B13FCC0. This is the same time that the TLVTIME case in the next test expects
  // as "C0 FC 13 6B".
  EXPECT_EQ(HexDump(PackUnixTime(Date(2026, 12, 5, 12, 0, 0))), HexDump(PackUInt32(1796472000)));
  // The last second that fits in an unsigned 32-bit Unix time packs as all ones.
  EXPECT_EQ(HexDump(PackUnixTime(Date(2106, 2, 7, 6, 28, 15))), "FF FF FF FF");
}

// Every value outside its field's range, whether negative, too wide, or a tag or value length
// above 65535, raises a TAssertion from the TLV utility module.
TEST(TlvPack, RefusesWhatDoesNotFit) {
  const std::function<void()> bad[] = {
      [] { PackByte(256); },     [] { PackByte(-1); },
      [] { PackUInt16(65536); }, [] { PackUInt32(0x100000000LL); },
      [] { PackUInt64(-1); },    [] { PackTLV(65536, "A"); },
      [] { PackTLV(-1, ""); },   [] { PackTLV(1, std::string(65536, 'x')); },
  };
  for (const auto& call : bad)
    EXPECT_EQ(AssertionSource(call), "fpCommon/uTLVUtils");
  // A value of exactly 65535 bytes still fits: 4 header bytes + 65535 = 65539.
  EXPECT_EQ(PackTLV(1, std::string(65535, 'x')).size(), 65539u);

  // Times outside the packable window raise a TException with a readable text instead of an
  // assertion. Passing 1e300 gives the "later" text, and NaN gives the "earlier" text.
  EXPECT_EQ(RaisedMessage([] { PackUnixTime(Date(1969, 12, 31, 23, 59, 59)); }),
            "Date and time earlier than January 1, 1970 cannot be packed in TLV");
  EXPECT_EQ(RaisedMessage([] { PackUnixTime(Date(2106, 2, 7, 6, 28, 16)); }),
            "Date and time later than February 7, 2106, cannot be packed in TLV");
  // Nonsense values are refused the same way, never converted.
  EXPECT_EQ(RaisedMessage([] { PackUnixTime(1e300); }),
            "Date and time later than February 7, 2106, cannot be packed in TLV");
  EXPECT_EQ(RaisedMessage([] { PackUnixTime(std::nan("")); }),
            "Date and time earlier than January 1, 1970 cannot be packed in TLV");
}

// Builds a tree from the children XML and encodes the first tag.
std::string EncodeFirst(const std::string& children) {
  pugi::xml_document doc;
  doc.load_string(("<RawTLVAttributes>" + children + "</RawTLVAttributes>").c_str());
  const TTLVtagPtr root = BuildTLVTree(1, doc.first_child());
  return HexDump(root->Child(0)->Encode(true));
}

// Each row gives either the expected bytes or the expected error text. A negative U08 counts as
// overlimit, not invalid. A missing U32 Value is invalid with empty text, while a missing STR
// Value encodes as nothing. BIN with an odd digit count drops the trailing nibble ("0a1" → "0A").
// TIME takes only the ISO form. A deep STLV encoding is the concatenation of its children's full
// TLVs, without its own header.
TEST(TTLVtag, EncodesEachTypeOrNamesTheFault) {
  struct Case {
    const char* xml;
    const char* bytesOrMessage;
  };
  const Case cases[] = {
      {R"(<TLVU08 Id="1" Value="255"/>)", "FF"},
      {R"(<TLVU08 Id="1" Value="256"/>)", "TLV tag 1 have overlimit UInt value 256"},
      {R"(<TLVU08 Id="2108" Value="-1"/>)", "TLV tag 2108 have overlimit UInt value -1"},
      {R"(<TLVU08 Id="1" Value="abc"/>)", "TLV tag 1 have invalid UInt value abc"},
      {R"(<TLVU16 Id="1" Value="1000"/>)", "E8 03"},
      {R"(<TLVU16 Id="1" Value="65536"/>)", "TLV tag 1 have overlimit UInt value 65536"},
      {R"(<TLVU32 Id="1" Value="4294967295"/>)", "FF FF FF FF"},
      {R"(<TLVU32 Id="1" Value="4294967296"/>)", "TLV tag 1 have overlimit UInt value 4294967296"},
      {R"(<TLVU32 Id="1"/>)", "TLV tag 1 have invalid UInt value "},
      {R"(<TLVSTR Id="1" Value="А"/>)", "80"},  // Cyrillic capital A, code page 866
      {R"(<TLVSTR Id="1" Value="Ёж №1"/>)", "F0 A6 20 FC 31"},
      {R"(<TLVSTR Id="1"/>)", ""},
      {R"(<TLVBIN Id="1" Value="0a1B"/>)", "0A 1B"},
      {R"(<TLVBIN Id="1" Value="0a1"/>)", "0A"},
      {R"(<TLVBIN Id="1" Value="0g"/>)", "TLV tag 1 have invalid BIN value 0g"},
      {R"(<TLVTIME Id="1178" Value="1970-01-01T00:00:00"/>)", "00 00 00 00"},
      {R"(<TLVTIME Id="1178" Value="2026-12-05T12:00:00"/>)", "C0 FC 13 6B"},
      {R"(<TLVTIME Id="1178" Value="05.12.2026"/>)",
       "TLV tag 1178 have invalid TIME value 05.12.2026, invalid date"},
      {R"(<TLVTIME Id="1178" Value="1969-12-31T23:59:59"/>)",
       "TLV tag 1178 have overlimit TIME value 1969-12-31T23:59:59"},
      {R"(<STLV Id="1223"/>)", ""},
      {R"(<STLV Id="1223"><TLVSTR Id="1005" Value="AB"/><TLVU08 Id="1222" Value="6"/></STLV>)",
       "ED 03 02 00 41 42 C6 04 01 00 06"},
      {R"(<STLV Id="1"><STLV Id="2"><TLVU08 Id="3" Value="9"/></STLV></STLV>)",
       "02 00 05 00 03 00 01 00 09"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      got = EncodeFirst(c.xml);
    } catch (const TException& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.bytesOrMessage) << c.xml;
  }
}

// Encode(false) of a structure yields nothing. EncodeTLV adds the structure's own header: 1223 =
// 0x04C7 gives "C7 04", followed by the 5-byte body length.
TEST(TTLVtag, ShallowEncodeAndWholeTlvOfAnEmptyStructure) {
  pugi::xml_document doc;
  doc.load_string(R"(<R><STLV Id="1223"><TLVU08 Id="1" Value="1"/></STLV></R>)");
  const TTLVtagPtr stlv = BuildTLVTree(1059, doc.first_child())->Child(0);
  EXPECT_EQ(stlv->Encode(false), "");
  EXPECT_EQ(HexDump(stlv->EncodeTLV()), "C7 04 05 00 01 00 01 00 01");

  const TTLVtagPtr empty = TTLVtag::Create(1223, false, "", kTlvSTLV);
  EXPECT_EQ(HexDump(empty->EncodeTLV()), "C7 04 00 00");
  // A child TLV that the 16-bit tag field cannot hold is refused when packed.
  empty->AddChild(TTLVtag::Create(70000, false, "1", kTlvU08));
  // AddChild accepts tag 70000. The refusal comes only when Encode packs that child, from the TLV
  // utility module.
  EXPECT_EQ(AssertionSource([&] { empty->Encode(true); }), "fpCommon/uTLVUtils");
  // Type 9 is not one of the known kinds, so encoding it raises an assertion from the raw
  // attribute module. Child(5) on a structure with a single child is refused by the same module.
  EXPECT_EQ(AssertionSource([] { TTLVtag::Create(1, false, "", 9)->Encode(true); }),
            "fpCommon/uRawTLVattributes");
  EXPECT_EQ(AssertionSource([&] { empty->Child(5); }), "fpCommon/uRawTLVattributes");
}

// Element names are matched without regard to case ("tlvstr", "TlvU16"). The "Unknown" element is
// dropped, so only three children remain. A missing Id reads as tag 0, and "$4C7" is read as
// hexadecimal 0x4C7 = 1223.
TEST(TTLVtag, ReadsRawXmlLikeTheHostWritesIt) {
  pugi::xml_document doc;
  doc.load_string(R"(<RawTLVAttributes>
      <tlvstr Id="1191" Value="доп"/>
      <Unknown Id="5" Value="x"/>
      <TLVU08 Value="7"/>
      <STLV Id="$4C7"><TlvU16 Id="2" Value="3"/></STLV>
    </RawTLVAttributes>)");
  const TTLVtagPtr root = BuildTLVTree(1059, doc.first_child());
  EXPECT_EQ(root->Tag(), 1059u);
  EXPECT_EQ(root->Type(), kTlvSTLV);
  ASSERT_EQ(root->ChildCount(), 3u);
  EXPECT_EQ(root->Child(0)->Tag(), 1191u);
  EXPECT_EQ(root->Child(0)->Type(), kTlvStr);
  EXPECT_EQ(root->Child(0)->Value(), "доп");
  EXPECT_EQ(root->Child(1)->Tag(), 0u);  // no Id
  EXPECT_EQ(root->Child(2)->Tag(), 1223u);
  EXPECT_EQ(root->Child(2)->Child(0)->Type(), kTlvU16);

  // A null node yields an empty root instead of an error.
  EXPECT_EQ(BuildTLVTree(1, pugi::xml_node())->ChildCount(), 0u);
}

// Id errors name the element path. 2147483648 is rejected because it exceeds the signed 32-bit
// maximum, while -2147483648 is exactly the minimum and loads.
TEST(TTLVtag, RefusesBadIdsAndDeepNesting) {
  auto build = [](const std::string& xml) {
    pugi::xml_document doc;
    doc.load_string(xml.c_str());
    return RaisedMessage([&] { BuildTLVTree(1, doc.first_child()); });
  };
  EXPECT_EQ(build(R"(<Raw><STLV Id="1223"><TLVSTR Id="x1016"/></STLV></Raw>)"),
            "TLVSTR ~ STLV ~ Raw - Id value \"x1016\" is not integer");
  EXPECT_EQ(build(R"(<Raw><TLVSTR Id="2147483648"/></Raw>)"),
            "TLVSTR ~ Raw - Id value \"2147483648\" is out of 32-bit range");
  EXPECT_EQ(build(R"(<Raw><TLVSTR Id="-2147483648"/></Raw>)"), "(no exception)");

  // Builds one more level of STLV nesting than kMaxTLVDepth allows.
  std::string deep = "<Raw>";
  for (int i = 0; i < kMaxTLVDepth + 1; ++i)
    deep += "<STLV Id=\"1\">";
  for (int i = 0; i < kMaxTLVDepth + 1; ++i)
    deep += "</STLV>";
  deep += "</Raw>";
  EXPECT_EQ(build(deep).find("STLV nested deeper than 32 levels") != std::string::npos, true)
      << build(deep);
}

// Find is depth-first in document order. Tag 1226 nested inside the first STLV ("глубокий") is
// found before the later top-level sibling ("верхний").
TEST(TTLVtag, FindIsDepthFirstInDocumentOrder) {
  pugi::xml_document doc;
  doc.load_string(R"(<R>
      <STLV Id="1223">
        <TLVSTR Id="1005" Value="адрес"/>
        <STLV Id="1224"><TLVSTR Id="1226" Value="глубокий"/></STLV>
      </STLV>
      <TLVSTR Id="1226" Value="верхний"/>
    </R>)");
  const TTLVtagPtr root = BuildTLVTree(1059, doc.first_child());
  // A search for the node's own tag returns that node.
  EXPECT_EQ(root->Find(1059), root);
  EXPECT_EQ(root->Find(1005)->Value(), "адрес");
  EXPECT_EQ(root->Find(1226)->Value(), "глубокий");
  // Structures match too: tag 1224 finds the nested STLV itself.
  EXPECT_FALSE(root->Find(1224)->IsAbsent());

  // With the optional flag, a missing tag yields a new absent node of string type that carries the
  // requested tag and the given default value. Without the flag, the search raises.
  const TTLVtagPtr missing = root->Find(1016, true, "по умолчанию");
  EXPECT_TRUE(missing->IsAbsent());
  EXPECT_EQ(missing->Type(), kTlvStr);
  EXPECT_EQ(missing->Tag(), 1016u);
  EXPECT_EQ(missing->Value(), "по умолчанию");
  EXPECT_EQ(RaisedMessage([&] { root->Find(1016); }), "Mandatory TLV tag 1016 is not found");

  // An absent tag put into a tree is not a match for the search below it.
  const TTLVtagPtr holder = TTLVtag::Create(1, false, "", kTlvSTLV);
  holder->AddChild(TTLVtag::Create(7, true, "", kTlvStr));
  // The stored child was created absent, so it is skipped. Find returns a fresh placeholder, not
  // that child.
  EXPECT_TRUE(holder->Find(7, true)->IsAbsent());
  EXPECT_NE(holder->Find(7, true), holder->Child(0));
}

TEST(TTLVtag, ValueConversions) {
  const TTLVtagPtr time = TTLVtag::Create(1012, false, "2026-12-05T12:00:00", kTlvTime);
  EXPECT_DOUBLE_EQ(time->AsDateTime(), Date(2026, 12, 5, 12));
  // The "$" prefix marks hexadecimal, so "$FF" reads as 255. Binary text accepts both upper- and
  // lower-case digits.
  EXPECT_EQ(TTLVtag::Create(1, false, "$FF", kTlvU08)->AsUInt(), 255);
  EXPECT_EQ(TTLVtag::Create(1, false, "DEADbeef", kTlvBin)->AsBinary(), "\xDE\xAD\xBE\xEF");
}

}  // namespace
}  // namespace tessan
