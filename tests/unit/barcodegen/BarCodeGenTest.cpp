// The barcode generator library on its own, loaded as the driver loads it:
// every symbology is read back from the picture it returns (natively with
// zbar; the EAN-13 bars are also checked module by module against the
// check digit, which runs under wine as well), the two-call protocol, the
// sizes it reports, and its error codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "barcodegen.h"
#include "platform/DynamicLibrary.h"
#include "platform/Module.h"

#ifndef _WIN32
#include "support/ZbarRead.h"
#endif

namespace tessan {
namespace {

std::string LibraryPath() {
  const std::string built = TESSAN_BARCODEGEN_PATH;
  if (built.find('/') != std::string::npos || built.find('\\') != std::string::npos) return built;
  return platform::ModuleDir() + "../" + built;  // the Win32 build puts it beside tests/
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
  bool Dot(int x, int y) const {
    return (bits[static_cast<size_t>(y) * ((width + 7) / 8) + x / 8] >> (7 - x % 8) & 1) != 0;
  }
};

class BarCodeGen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.Open(LibraryPath())) << LibraryPath() << ": " << lib_.Error();
    generateEx_ = reinterpret_cast<BarCodeGenerate_t>(lib_.Symbol(BCG_ENTRY_EX));
    generate_ = reinterpret_cast<BarCodeGenerate_t>(lib_.Symbol(BCG_ENTRY));
    ASSERT_NE(generateEx_, nullptr);
    ASSERT_NE(generate_, nullptr);
  }

  // The request points at the value: it must outlive the request (a
  // variable or a literal, never a temporary).
  static BarCodeRequest Request(uint8_t symbology, const char* value, int32_t width, int32_t height,
                                int32_t parameter) {
    BarCodeRequest r = {};
    r.Size = sizeof r;
    r.Symbology = symbology;
    r.Width = width;
    r.Height = height;
    r.Parameter = parameter;
    r.Value = value;
    r.ValueLength = static_cast<uint32_t>(std::strlen(value));
    return r;
  }
  static BarCodeRequest Request(uint8_t symbology, const std::string& value, int32_t width,
                                int32_t height, int32_t parameter) {
    BarCodeRequest r = {};
    r.Size = sizeof r;
    r.Symbology = symbology;
    r.Width = width;
    r.Height = height;
    r.Parameter = parameter;
    r.Value = value.c_str();
    r.ValueLength = static_cast<uint32_t>(value.size());
    return r;
  }

  // Both calls; the code of the first that fails.
  int32_t Generate(BarCodeRequest request, Picture& picture) {
    BarCodeReply reply = {};
    reply.Size = sizeof reply;
    int32_t rc = generateEx_(&request, &reply);
    if (rc != 0) return rc;
    picture.bits.assign(reply.Length, 0xEE);
    reply.Picture = picture.bits.data();
    rc = generateEx_(&request, &reply);
    picture.width = request.Width;
    picture.height = request.Height;
    EXPECT_EQ(+reply.Length, picture.bits.size());  // + copies the packed field
    EXPECT_EQ(picture.bits.size(),
              static_cast<size_t>((picture.width + 7) / 8) * static_cast<size_t>(picture.height));
    return rc;
  }

  platform::DynamicLibrary lib_;
  BarCodeGenerate_t generateEx_ = nullptr;
  BarCodeGenerate_t generate_ = nullptr;
};

// The 95 modules of an EAN-13 symbol (1 bar), from its 13 digits.
std::string Ean13Modules(const std::string& digits) {
  static const char* kL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                             "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const char* kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                  "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  auto r = [](int d) {
    std::string s = kL[d];
    for (char& c : s)
      c = c == '0' ? '1' : '0';
    return s;
  };
  auto g = [&](int d) {
    std::string s = r(d);
    return std::string(s.rbegin(), s.rend());
  };
  std::string m = "101";
  const char* parity = kParity[digits[0] - '0'];
  for (int i = 1; i <= 6; ++i)
    m += parity[i - 1] == 'L' ? std::string(kL[digits[i] - '0']) : g(digits[i] - '0');
  m += "01010";
  for (int i = 7; i <= 12; ++i)
    m += r(digits[i] - '0');
  return m + "101";
}

char Ean13CheckDigit(const std::string& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i)
    sum += (twelve[static_cast<size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 3);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

TEST_F(BarCodeGen, Ean13BarsFollowTheCheckDigitAtTheRequestedModuleWidth) {
  const struct {
    std::string value;
    std::string digits;  // what the bars must carry
    int moduleWidth;
  } cases[] = {
      {"460123456789", "460123456789" + std::string(1, Ean13CheckDigit("460123456789")), 2},
      {"4006381333931", "4006381333931", 3},
      {"123", "000000000123" + std::string(1, Ean13CheckDigit("000000000123")), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Picture p;
    ASSERT_EQ(Generate(Request(BCG_EAN13, c.value, 95 * c.moduleWidth, 60, 0), p), 0);
    ASSERT_EQ(p.width, 95 * c.moduleWidth);
    EXPECT_EQ(p.height, 60);
    const std::string modules = Ean13Modules(c.digits);
    for (int y : {0, p.height - 1}) {
      std::string seen;
      for (int x = 0; x < p.width; x += c.moduleWidth)
        seen += p.Dot(x, y) ? '1' : '0';
      EXPECT_EQ(seen, modules) << "row " << y;
    }
  }
}

TEST_F(BarCodeGen, TextGoesWhereItIsAskedAndKeepsTheHeight) {
  // Rows without any bar are text rows: none with "No", above the bars for
  // "Top", below for "Bottom", both for "Top&Bottom".
  const struct {
    int32_t position;
    bool above;
    bool below;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Picture p;
    ASSERT_EQ(Generate(Request(BCG_CODE128, "TESSAN-42", 2 * (12 * 12 + 1), 80, c.position), p), 0);
    EXPECT_EQ(p.height, 80);
    auto barRow = [&](int y) {
      for (int x = 0; x < p.width; ++x)
        if (p.Dot(x, y) != p.Dot(x, p.height / 2)) return false;
      return true;
    };
    EXPECT_EQ(!barRow(0), c.above);
    EXPECT_EQ(!barRow(p.height - 1), c.below);
  }
}

TEST_F(BarCodeGen, QrIsSquareWithinTheRequestedSizeAndGrowsWithCorrection) {
  Picture low;
  Picture high;
  ASSERT_EQ(Generate(Request(BCG_QRCODE, "t=20240101T1200&s=100.00&fn=1", 200, 200, 0), low), 0);
  ASSERT_EQ(Generate(Request(BCG_QRCODE, "t=20240101T1200&s=100.00&fn=1", 200, 200, 3), high), 0);
  EXPECT_EQ(low.width, low.height);
  EXPECT_LE(low.width, 200);
  EXPECT_GT(low.width, 150);  // whole cells as large as fit
  // 29 bytes: version 2 (25 cells) at 7 %, version 4 (33 cells) at 30 %.
  EXPECT_EQ(low.width % 25, 0);
  EXPECT_EQ(high.width % 33, 0);
}

#ifndef _WIN32
// What zbar reads in the picture, framed by a quiet zone.
std::string Decode(const Picture& p, int quiet) {
  return test::ZbarRead(p.width, p.height, quiet, [&](int x, int y) { return p.Dot(x, y); });
}

TEST_F(BarCodeGen, EverySymbologyReadsBack) {
  const struct {
    uint8_t symbology;
    std::string value;
    int32_t width;
    int32_t parameter;
    std::string read;
  } cases[] = {
      {BCG_EAN13, "460123456789", 190, 2, "4601234567893"},
      {BCG_CODE128, "Tessan-128/x", 2 * (12 * 15 + 1), 0, "Tessan-128/x"},
      {BCG_CODE39, "TESSAN 39", 2 * (16 * 12 - 1), 3, "TESSAN 39"},
      {BCG_QRCODE, "t=20240101T1200&s=100.00&fn=9999078900001234", 200, 1,
       "t=20240101T1200&s=100.00&fn=9999078900001234"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Picture p;
    ASSERT_EQ(Generate(Request(c.symbology, c.value, c.width, 100, c.parameter), p), 0);
    EXPECT_EQ(Decode(p, 40), c.read);
  }
}
#endif

TEST_F(BarCodeGen, TwoCallProtocolAndItsBuffers) {
  const std::string value = "460123456789";
  BarCodeRequest request = Request(BCG_EAN13, value, 190, 50, 0);
  BarCodeReply reply = {};
  reply.Size = sizeof reply;
  // The first call tells the size and the length, and writes nothing.
  ASSERT_EQ(generate_(&request, &reply), 0);
  EXPECT_EQ(+request.Width, 190);
  EXPECT_EQ(+request.Height, 50);
  EXPECT_EQ(+reply.Length, 24u * 50u);
  // A buffer one byte short is refused and left alone.
  std::vector<uint8_t> buffer(reply.Length, 0xEE);
  reply.Picture = buffer.data();
  reply.Length = static_cast<uint32_t>(buffer.size() - 1);
  EXPECT_EQ(generate_(&request, &reply), BCG_SMALL_BUFFER);
  EXPECT_EQ(buffer[0], 0xEE);
  reply.Length = static_cast<uint32_t>(buffer.size());
  EXPECT_EQ(generate_(&request, &reply), 0);
  EXPECT_EQ(buffer[0] >> 7, 1);  // the start guard's first bar, leftmost
}

TEST_F(BarCodeGen, ErrorCodes) {
  BarCodeReply reply = {};
  reply.Size = sizeof reply;
  BarCodeRequest request = Request(BCG_EAN13, "1", 95, 10, 0);
  const struct {
    const char* name;
    BarCodeRequest request;
    int32_t code;
  } cases[] = {
      {"unknown symbology", Request(0x42, "1", 95, 10, 0), BCG_UNKNOWN_CODE_TYPE},
      {"text position 4", Request(BCG_EAN13, "1", 95, 10, 4), BCG_UNSUPPORTED_TEXT_POS},
      {"correction level 4", Request(BCG_QRCODE, "1", 95, 10, 4), BCG_UNSUPPORTED_CORRECTION},
      {"EAN-13 with letters", Request(BCG_EAN13, "12A", 95, 10, 0), BCG_INTERNAL_ERROR},
      {"Code-39 with a character it lacks", Request(BCG_CODE39, "a~b", 95, 10, 0),
       BCG_INTERNAL_ERROR},
      {"empty value", Request(BCG_CODE128, "", 95, 10, 0), BCG_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BarCodeRequest r = c.request;
    EXPECT_EQ(generateEx_(&r, &reply), c.code);
  }
  BarCodeRequest wrongSize = request;
  wrongSize.Size = 24;
  EXPECT_EQ(generateEx_(&wrongSize, &reply), BCG_UNKNOWN_ERROR);
  EXPECT_EQ(generateEx_(nullptr, &reply), BCG_UNKNOWN_ERROR);
  EXPECT_EQ(generateEx_(&request, nullptr), BCG_UNKNOWN_ERROR);
}

TEST_F(BarCodeGen, TooWideRequestIsDrawnAtOneDotPerModuleAndSaysSo) {
  // Narrower than the symbol: one dot per module, and the real width comes
  // back for the driver to judge.
  Picture p;
  const std::string value(60, 'x');
  ASSERT_EQ(Generate(Request(BCG_CODE128, value, 10, 20, 0), p), 0);
  EXPECT_GT(p.width, 512);
}

}  // namespace
}  // namespace tessan
