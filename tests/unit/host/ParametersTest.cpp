/*
 * Checks how TParameters reads driver settings from two configuration layouts. In layout A each
 * parameter is a grandchild element of the root. In layout B, Parameter elements carry Name with
 * IntegerValue or StringValue. The tests cover defaults, versions read from root attributes, error
 * texts for bad values and malformed XML, conversion of a windows-1251 document and which blanks
 * belong to a value.
 */
#include <gtest/gtest.h>

#include "base/Encoding.h"
#include "fpCommon/host/Parameters.h"

namespace tessan {
namespace {

TParameters Driver(const std::string& xml, std::string& error) {
  return TParameters(xml, DriverParameterTable(), error);
}

TEST(Parameters, LayoutAReadsGrandchildrenIgnoringCase) {
  std::string error;
  // The lower-case combaud matches too but is overridden by the later COMbaud; the CR, LF and tabs
  // around TCPport are dropped before the number is read.
  const TParameters p = Driver(
      "<xmlConfig ProtocolVersion=\"32\" HostVersion=\"3.1\"><Parameters>"
      "<combaud>9600</combaud><COMnum>COM3</COMnum><COMbaud>19200</COMbaud>"
      "<TCPport>\r\n\t\t4000\r\n\t\t</TCPport></Parameters><Protocol>1</Protocol></xmlConfig>",
      error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.GetParam(kCOMbaud).Value(), 19200);  // the later element wins
  EXPECT_FALSE(p.GetParam(kCOMbaud).IsDefault());
  EXPECT_EQ(p.GetParam(kCOMnum).Text(), "COM3");  // a string parameter
  EXPECT_EQ(p.GetParam(kTCPport).Value(), 4000);
  EXPECT_EQ(p.GetParam(kProtocol).Value(), 0);  // directly under the root: ignored
  EXPECT_TRUE(p.GetParam(kProtocol).IsDefault());
  // PasswAdmin is absent, so the table default applies.
  EXPECT_EQ(p.GetParam(kPasswAdmin).Value(), 30);
  EXPECT_EQ(p.ProtocolVersion(), 32);
  EXPECT_EQ(p.HostVersion(), "3.1");
}

TEST(Parameters, LayoutBReadsParameterElements) {
  std::string error;
  const TParameters p = Driver(
      "<DriverParameters ProtocolVersion=\"33\">"
      "<Parameter Name=\"PhysicLayer\" IntegerValue=\"1\"/>"
      "<Parameter Name=\"TCPaddress\" StringValue=\"127.0.0.1\"/></DriverParameters>",
      error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.GetParam(kPhysicLayer).Value(), 1);
  EXPECT_EQ(p.GetParam(kTCPaddress).Text(), "127.0.0.1");
  EXPECT_TRUE(p.GetParam(kCOMbaud).IsDefault());
  EXPECT_EQ(p.ProtocolVersion(), 33);
}

TEST(Parameters, Errors) {
  struct Case {
    const char* xml;
    const char* error;  // prefix of the expected text
  };
  // The second case shows an empty value in its message, since the integer parameter got only a
  // StringValue.
  const Case cases[] = {
      {"<x><P><NonPaperZReport>true</NonPaperZReport></P></x>",
       "Parameter NonPaperZReport value true is not integer value"},
      {"<DriverParameters><Parameter Name=\"COMbaud\" StringValue=\"1\"/></DriverParameters>",
       "Parameter COMbaud value  is not integer value"},
      {"", "XML parse error"},
      {"<broken", "XML parse error"},
      // Only one whole document counts; nothing is half read.
      {"<x><P><COMbaud>9600</COMbaud></P></x><x/>",
       "XML parse error: a second root element <x> at offset 37"},
      {"<x><P><COMbaud>9600</COMbaud></P></x>tail",
       "XML parse error: text after the root element at offset 37"},
      {"<x><P><TCPaddress>\xCF\xE5</TCPaddress></P></x>",
       "XML parse error: text is not valid UTF-8 at offset 18"},
      {"<?xml version=\"1.0\" encoding=\"koi8-r\"?><x/>",
       "XML parse error: unsupported encoding \"koi8-r\""},
  };
  for (const auto& c : cases) {
    std::string error;
    Driver(c.xml, error);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.xml << " -> " << error;
  }
  std::string error;
  const TParameters ok = Driver("<x><P><NonPaperZReport>1</NonPaperZReport></P></x>", error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ok.ProtocolVersion(), 0);  // absent
}

TEST(Parameters, ConfigurationInCodePage1251IsConvertedBeforeParsing) {
  // Utf8ToCp1251 produces the bytes of a windows-1251 file; the reader must convert them back, or
  // the text would not equal the UTF-8 literal with its trailing blank.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" +
                          Utf8ToCp1251(
                              "<xmlConfig><Parameters><CashierNamePrefix>Старший кассир "
                              "</CashierNamePrefix></Parameters></xmlConfig>");
  std::string error;
  const TParameters p = Driver(xml, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.GetParam(kCashierNamePrefix).Text(), "Старший кассир ");
}

// Only the indentation of the file around a value is layout; blanks on the
// value's own line are part of it, in both layouts alike.
TEST(Parameters, ValuesKeepTheirMeaningfulBlanks) {
  struct Case {
    const char* text;  // the value as written in the file
    const char* value;
  };
  // A line break and the indentation after it are layout; blanks on the value's own line stay,
  // e.g. "\r\n\t\tКассир \r\n\t" keeps its trailing space.
  const Case cases[] = {
      {"Кассир ", "Кассир "},
      {" Кассир", " Кассир"},
      {"\r\n\t\tКассир \r\n\t", "Кассир "},
      {"\n    Кассир\n  ", "Кассир"},
      {"Кассир\r\n\t\t", "Кассир"},
      {"\r\n\t\t", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    const TParameters a = Driver(std::string("<xmlConfig><Parameters><CashierNamePrefix>") +
                                     c.text + "</CashierNamePrefix></Parameters></xmlConfig>",
                                 error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(a.GetParam(kCashierNamePrefix).Text(), c.value) << "layout A: " << c.text;
    // Values with line breaks are checked only in layout A, since XML attribute normalisation
    // would turn those breaks into spaces.
    if (std::string_view(c.text).find_first_of("\r\n") != std::string_view::npos) continue;
    const TParameters b = Driver(std::string("<DriverParameters><Parameter "
                                             "Name=\"CashierNamePrefix\" StringValue=\"") +
                                     c.text + "\"/></DriverParameters>",
                                 error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(b.GetParam(kCashierNamePrefix).Text(), c.value) << "layout B: " << c.text;
  }
  // A number has no meaningful blanks, wherever they stand.
  std::string error;
  const TParameters n = Driver("<x><P><COMbaud> 9600 </COMbaud></P></x>", error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(n.GetParam(kCOMbaud).Value(), 9600);
}

// With an empty configuration every value comes from the common table's defaults.
TEST(Parameters, CommonSetDefaults) {
  std::string error;
  const TParameters p("<x/>", CommonParameterTable(), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(p.GetParam(kLogLevel).Value(), 3);
  EXPECT_EQ(p.GetParam(kLogRotateSize).Value(), 1048576);
  EXPECT_EQ(p.GetParam(kLogRotateCount).Value(), 10);
  EXPECT_EQ(p.GetParam(kMsgLanguage).Text(), "ENG");
  EXPECT_EQ(p.GetParam(kLogsFolderPath).Text(), "");
}

}  // namespace
}  // namespace tessan
