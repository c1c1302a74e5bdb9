// Taxpayer number, GTIN and marking code checks, and the warnings the
// device logs for a fiscal document before printing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocTestHelpers.h"
#include "fpCommon/document/Base64.h"
#include "fpCommon/fiscal/DocumentChecks.h"
#include "fpCommon/fiscal/Validators.h"

namespace tessan {
namespace {

using test::LoadedFiscal;

// Ten-digit numbers carry one control digit and twelve-digit numbers carry two; changing any
// control digit fails the check. Lengths other than 10 or 12, empty text, spaces, letters and a
// sign are all rejected.
TEST(Validators, Inn) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1234567894", true},
      {"1234567895", false},
      {"7707083893", true},
      {"0123456789", false},  // a leading zero leaves nine digits
      {"123456789047", true},
      {"123456789048", false},  // second control digit
      {"123456789037", false},  // first control digit
      {"500100732259", true},
      {"12345678904", false},  // eleven digits
      {"", false},
      {"77070838 93", false},
      {"abc", false},
      {"-1234567894", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidInn(c.text), c.valid) << c.text;
}

// Checked lengths are 8, 12, 13 and 14 digits; a 9-digit text fails. A wrong final check digit
// (…70 vs …71, …93 vs …94) fails. "04601234567893" is the 13-digit code with a leading zero and
// stays valid.
TEST(Validators, Gtin) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"12345670", true},      {"12345671", false},      {"123456709", false},
      {"4601234567893", true}, {"4601234567894", false}, {"04601234567893", true},
      {"036000291452", true},  {"1234567a", false},      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidGtin(c.text), c.valid) << c.text;
}

// At least 20 characters are needed, so 19 fail. The group separator 0x1D is accepted, but a
// newline, DEL and non-ASCII bytes are not. 256 printable characters pass, and 257 fail.
TEST(Validators, Gs1MarkingCode) {
  const std::string twenty = "0104606203098187215a";
  EXPECT_FALSE(IsValidGs1MarkingCode(twenty.substr(0, 19)));
  EXPECT_TRUE(IsValidGs1MarkingCode(twenty));
  EXPECT_TRUE(IsValidGs1MarkingCode(twenty + "\x1D"
                                             "91EE06"));
  EXPECT_FALSE(IsValidGs1MarkingCode(twenty + "\n"));
  EXPECT_FALSE(IsValidGs1MarkingCode(twenty + "\x7F"));
  EXPECT_FALSE(IsValidGs1MarkingCode(twenty + "\xD0\x96"));
  EXPECT_TRUE(IsValidGs1MarkingCode(std::string(256, '~')));
  EXPECT_FALSE(IsValidGs1MarkingCode(std::string(257, ' ')));
}

// Taxpayer number checks run over the whole document before any marking check, so the item
// warnings for 1226 and 1016 come ahead of the marking warnings. Values are reported untrimmed, as
// the spaced header number shows. The header's TaxPayerIdNum is reported as tag 1203 and the
// Invoice INN as tag 1228. The valid 1016 inside "Вода" and the valid markings of "Вода" and
// "Молоко" add nothing.
TEST(DocumentChecks, WarnAboutEveryFaultyValue) {
  const std::string gs1 = Base64Encode(
      "0104606203098187215a\x1D"
      "91EE06");
  const std::string notACode = Base64Encode("hello");
  LoadedFiscal doc(R"(<FiscalDocument DocType="Receipt">
    <Header><Operator Name="Кассир" TaxPayerIdNum=" 500100732258 "/></Header>
    <Invoice INN="7707083894" Name="ООО «Ромашка»"/>
    <FFD><TLV Tag="1228" Value="1234567895"/></FFD>
    <Receipt><Items>
      <Item Name="Вода">
        <MarkingData Value=")" +
                   gs1 + R"("/>
        <RawTLVAttributes>
          <STLV Id="1223"><TLVSTR Id="1016" Value="1234567894"/></STLV>
          <TLVSTR Id="1226" Value="   "/>
        </RawTLVAttributes>
      </Item>
      <Item Name="Сок">
        <MarkingData Value="!!!"/>
        <RawTLVAttributes><STLV Id="1223"><TLVSTR Id="1016" Value="12345"/></STLV></RawTLVAttributes>
      </Item>
      <Item Name="Хлеб"><MarkingData Value=")" +
                   notACode + R"("/></Item>
      <Item Name="Молоко"><MarkingData Value="NDYwMTIzNDU2Nzg5Mw=="/></Item>
    </Items></Receipt>
  </FiscalDocument>)");
  const std::vector<std::string> expected = {
      "Тег 1203 содержит некорректное значение ИНН:  500100732258  "
      "(FiscalDocument/Header/Operator/TaxPayerIdNum)",
      "Тег 1228 содержит некорректное значение ИНН: 1234567895 (FiscalDocument/FFD[Tag=\"1228\"])",
      "Тег 1228 содержит некорректное значение ИНН: 7707083894 (FiscalDocument/Invoice/INN)",
      "Тег 1226 содержит некорректное значение ИНН:     "
      "(FiscalDocument/Receipt/Items/Item/RawTLVAttributes/TLVSTR[Id=\"1226\"])",
      "Тег 1016 содержит некорректное значение ИНН: 12345 "
      "(FiscalDocument/Receipt/Items/Item/RawTLVAttributes/STLV[Id=\"1223\"]/TLVSTR[Id=\"1016\"])",
      "Маркировка !!! содержит некорректное base64 значение (у товара \"Сок\")",
      "Маркировка " + notACode +
          " содержит некорректное значение \"hello\" - не GTIN и не GS1 (у товара \"Хлеб\")",
  };
  EXPECT_EQ(CheckFiscalDocumentValues(doc.Root()), expected);
}

// A report without taxpayer numbers or items yields no warnings.
TEST(DocumentChecks, QuietForGoodOrMissingValues) {
  LoadedFiscal empty(
      R"(<FiscalDocument DocType="Report"><Report ReportType="X"/></FiscalDocument>)");
  EXPECT_TRUE(CheckFiscalDocumentValues(empty.Root()).empty());
  // A malformed raw attribute is left to the receipt, which reports it.
  LoadedFiscal malformed(R"(<FiscalDocument DocType="Receipt">
    <FFD><TLV Tag="x" Value="1"/></FFD>
    <Receipt><Items><Item><RawTLVAttributes><TLVSTR Id="y" Value="1"/></RawTLVAttributes></Item>
    </Items></Receipt></FiscalDocument>)");
  // A non-numeric FFD Tag or raw Id is skipped here without raising, and no warning is produced.
  EXPECT_TRUE(CheckFiscalDocumentValues(malformed.Root()).empty());
}

}  // namespace
}  // namespace tessan
