#include <gtest/gtest.h>

#include "fpCommon/host/Parameters.h"

namespace tessan {
namespace {

TParameters Driver(const std::string& xml, std::string& error) {
  return TParameters(xml, DriverParameterTable(), error);
}

TEST(Parameters, LayoutAReadsGrandchildrenIgnoringCase) {
  std::string error;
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
  const Case cases[] = {
      {"<x><P><NonPaperZReport>true</NonPaperZReport></P></x>",
       "Parameter NonPaperZReport value true is not integer value"},
      {"<DriverParameters><Parameter Name=\"COMbaud\" StringValue=\"1\"/></DriverParameters>",
       "Parameter COMbaud value  is not integer value"},
      {"", "XML parse error"},
      {"<broken", "XML parse error"},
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
