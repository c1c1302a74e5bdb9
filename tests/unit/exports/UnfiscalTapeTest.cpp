// Non-fiscal documents through UFRUnfiscalPrint against the virtual
// printer, checked on its paper tape: the font a line ends up in, pending
// text, logos and barcodes with their messages, the end of a document with
// its spacing, header and cut, and a kept barcode printed beside its
// flowing lines as one picture. Natively the printer writes its tape into a
// folder as well, and the picture of the kept barcode is read back from
// its PNG; under wine the shared printer is read through its control
// channel only.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "loader/DriverLoader.h"
#include "support/Emulator.h"
#include "support/LoadedDriver.h"
#include "support/TestSupport.h"
#include "ufr.h"
#include "unit/exports/SharedPrinterTest.h"

#if !defined(_WIN32)
#include <png.h>
#endif

namespace tessan {
namespace {

// The header lines the printer prints at the end of every document (52).
const std::vector<std::string> kHeader = {
    "R text 1 " + std::string(15, ' ') + "ООО \"ТЕССАН-ТЕСТ\"",
    "R text 1 " + std::string(11, ' ') + "г. Москва, ул. Тестовая, 1",
};

std::vector<std::string> Then(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

class UnfiscalTape : public test::SharedPrinterTest {
 protected:
  UnfiscalTape() : SharedPrinterTest(kDevice) {}
  static void SetUpTestSuite() {
    tapeDir_ = new test::TempDir();
    test::Emulator::Options options;
    options.extra = {"--tape", tapeDir_->Path()};
    StartPrinter(options);
  }
  static void TearDownTestSuite() {
    SharedPrinterTest::TearDownTestSuite();
    delete tapeDir_;
    tapeDir_ = nullptr;
  }

  int32_t Open(const std::string& extra = "", int protocol = 0) {
    if (opened_) x_->Done(kDevice);
    const std::string config = "<xmlConfig ProtocolVersion=\"32\"><Parameters><LogsFolderPath>" +
                               logs_.Path() + "</LogsFolderPath>" +
                               emulator_->TcpParameters(protocol) + extra +
                               "</Parameters></xmlConfig>";
    opened_ = true;
    return x_->InitXML(kDevice, config.c_str(), nullptr, nullptr, nullptr);
  }
  // Items of the tape since the document began (the tape is cleared first).
  std::vector<std::string> Print(const std::string& doc, int32_t& code) {
    emulator_->Control("tape clear");
    code = x_->UnfiscalPrint(kDevice, doc.c_str(), 0);
    return emulator_->Control("tape items");
  }

  static constexpr int32_t kDevice = 43;
  test::TempDir logs_;
  static test::TempDir* tapeDir_;
};

test::TempDir* UnfiscalTape::tapeDir_ = nullptr;

TEST_F(UnfiscalTape, DocumentsAsTheyComeOutOnPaper) {
  const std::vector<std::string> fiveSpaces(5, "R text 1  ");
  const struct {
    const char* name;
    const char* parameters;
    const char* doc;
    int32_t code;
    const char* message;  // a part of the last error's text
    std::vector<std::string> items;
  } cases[] = {
      {"BigWidth with DoubleWFont 4", "<DoubleWFont>4</DoubleWFont>",
       R"(<Unfiscal><TextLine Text="wide" BigWidth="1"/></Unfiscal>)", 0, "",
       Then({"R text 4 wide"}, kHeader)},
      {"BigWidth and BigHeight: the bold font", "",
       R"(<Unfiscal><TextLine Text="bold" BigWidth="1" BigHeight="1" Tapes="0"/></Unfiscal>)", 0,
       "", Then({"RC text 2 bold"}, kHeader)},
      {"parts A and B with the line C are one line", "",
       R"(<Unfiscal><TextPart Text="A"/><TextPart Text="B"/><TextLine Text="C"/></Unfiscal>)", 0,
       "", Then({"R text 1 ABC"}, kHeader)},
      {"a pending part is printed after the beep, at the end", "",
       R"(<Unfiscal><TextPart Text="pending"/><Beep/></Unfiscal>)", 0, "",
       Then({"R text 1 pending"}, kHeader)},
      {"a logo number that is no range",
       "",
       R"(<Unfiscal><Logo Number="5"/></Unfiscal>)",
       200,
       "Invalid Number field format: 5, must <n1>-<n2>",
       {}},
      {"a logo past the stored lines",
       "",
       R"(<Unfiscal><Logo Number="1-1300"/></Unfiscal>)",
       200,
       "Invalid End graphic line number value 1300",
       {}},
      {"a logo of stored lines", "", R"(<Unfiscal><Logo Number="1-3"/></Unfiscal>)", 0, "",
       Then({"R picture [logo 1-3 512x3, blank]"}, kHeader)},
      {"an EAN-13 out of range",
       "",
       R"(<Unfiscal><BarCode Value="12345678901234"/></Unfiscal>)",
       200,
       "Invalid Barcode value value 12345678901234",
       {}},
      {"an EAN-13 that is no number",
       "",
       R"(<Unfiscal><BarCode Value="12A"/></Unfiscal>)",
       303,
       "Barcode value 12A is not integer value",
       {}},
      {"an EAN-13 the printer draws", "", R"(<Unfiscal><BarCode Value="460123456789"/></Unfiscal>)",
       0, "", Then({"R barcode [EAN-13 \"4601234567893\" 226x96, ink 177-386]"}, kHeader)},
      {"a QR code from loaded blocks", "",
       R"(<Unfiscal><BarCode Type="QRCode" Value="https://example.org/receipt?id=12345" )"
       R"(Height="120" Align="Left"/></Unfiscal>)",
       0, "",
       Then({"R barcode [QR \"https://example.org/receipt?id=12345\" 111x111, ink 0-110]"},
            kHeader)},
      {"CutAfter with PassBefCut 5: spacing, header, cut", "<PassBefCut>5</PassBefCut>",
       R"(<Unfiscal CutAfter="1"><TextLine Text="end"/></Unfiscal>)", 0, "",
       Then(Then(Then({"R text 1 end"}, fiveSpaces), kHeader), {"R cut"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Open(c.parameters), 0) << LastError();
    int32_t code = -1;
    const std::vector<std::string> items = Print(c.doc, code);
    EXPECT_EQ(code, c.code) << LastError();
    EXPECT_NE(LastError().find(c.message), std::string::npos) << LastError();
    EXPECT_EQ(items, c.items);
  }
  // The beep sounded once.
  EXPECT_EQ(emulator_->Counters()["cmd-13"], 1);
}

// A document is checked whole before its first line goes out: a wrong
// value anywhere in it, first, in the middle or last, leaves the paper as it
// was (no lines before it, no header, no cut), and a converter's refusal is
// 303 with its own message, without a crash report.
TEST_F(UnfiscalTape, ABadValueAnywherePrintsNothing) {
  ASSERT_EQ(Open(), 0) << LastError();
  std::error_code ec;
  const std::filesystem::path stk =
      std::filesystem::path(test::DriverPath()).replace_extension(".stk");
  const auto stkSize = [&] {
    return std::filesystem::exists(stk, ec) ? std::filesystem::file_size(stk, ec) : 0;
  };
  const uintmax_t before = stkSize();
  const struct {
    const char* item;
    int32_t code;
    const char* message;
  } cases[] = {
      {R"(<BarCode Type="EAN13" Value="4601234567893"/>)", 303,
       "BarCode ~ Unfiscal - Type value \"EAN13\" is wrong BarCodeType value"},
      {R"(<BarCode Value="12A"/>)", 303, "Barcode value 12A is not integer value"},
      {R"(<TextLine Text="x" FontNum="12"/>)", 200,
       "Invalid FontNum value 12, must be in limits [1...9]"},
      {R"(<Logo Number="1-1300"/>)", 200,
       "Invalid End graphic line number value 1300, must be in limits [1...1200]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    for (int where = 0; where < 3; ++where) {
      SCOPED_TRACE(where);
      const std::string before = where == 0 ? "" : R"(<TextLine Text="before"/>)";
      const std::string after = where == 2 ? "" : R"(<TextLine Text="after"/><Beep/>)";
      std::string doc = R"(<Unfiscal CutAfter="1">)";
      doc += before;
      doc += c.item;
      doc += after;
      doc += "</Unfiscal>";
      int32_t code = -1;
      const std::vector<std::string> items = Print(doc, code);
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(LastError(), c.message);
      EXPECT_EQ(items, std::vector<std::string>{});
    }
  }
  EXPECT_EQ(emulator_->Counters()["cmd-13"], 0);
  EXPECT_EQ(stkSize(), before);
}

// A barcode whose command the printer carried out but whose answer was
// lost, and then fetched again by the alternative framing, is on the paper
// once: it is drawn as a picture only when the printer refused it.
TEST_F(UnfiscalTape, ABarcodeWhoseAnswerWasLostIsOnPaperOnce) {
  const struct {
    const char* command;
    const char* barcode;
    const char* printed;
  } cases[] = {
      {"C2", R"(<BarCode Value="460123456789"/>)", "R barcode [EAN-13 \"4601234567893\""},
      {"CB", R"(<BarCode Type="Code-128" Value="ABC-123"/>)", "R barcode [Code-128 \"ABC-123\""},
      {"DE", R"(<BarCode Type="QRCode" Value="https://example.org/r?id=7" Height="100"/>)",
       "R barcode [QR \"https://example.org/r?id=7\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Open("", 1), 0) << LastError();
    emulator_->Control(std::string("fault add lose-answer:frame=1,cmd=") + c.command);
    int32_t code = -1;
    const std::vector<std::string> items =
        Print(std::string("<Unfiscal>") + c.barcode + "</Unfiscal>", code);
    EXPECT_EQ(code, 0) << LastError();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].rfind(c.printed, 0), 0u) << items[0];
    EXPECT_EQ(items, Then({items[0]}, kHeader));
    emulator_->Control("fault clear all");
  }
}

#if !defined(_WIN32)
struct Png {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // 0 black
  bool Black(int x, int y) const { return grey[static_cast<size_t>(y) * width + x] < 128; }
};

Png ReadPng(const std::string& path) {
  Png p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return p;
  image.format = PNG_FORMAT_GRAY;
  p.grey.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, p.grey.data(), 0, nullptr) == 0) return {};
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

// The newest picture the printer wrote into its tape folder.
std::string NewestPicture(const std::string& dir) {
  std::string newest;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() == ".png" && path > newest) newest = path;
  }
  return newest;
}
#endif

// A barcode kept for its flowing lines: barcode and lines come out as one
// picture as wide as the graphics line, the barcode at the side its
// alignment names and the lines beside it from the top, three lines of 24
// dots or the barcode's height, whichever is more.
TEST_F(UnfiscalTape, KeptBarcodeWithFlowingText) {
  ASSERT_EQ(Open(), 0) << LastError();
  for (const char* align : {"Left", "Right"}) {
    SCOPED_TRACE(align);
    const std::string doc = std::string(R"(<Unfiscal CutAfter="1"><BarCode Type="QRCode" )") +
                            R"(Value="https://example.org/r?id=42" Height="100" FlowTextLines="3" )"
                            R"(Align=")" +
                            align +
                            R"("/><TextLine Text="Line one"/><TextLine Text="Line two"/>)"
                            R"(<TextLine Text="Line three"/><TextLine Text="after"/></Unfiscal>)";
    int32_t code = -1;
    const std::vector<std::string> items = Print(doc, code);
    ASSERT_EQ(code, 0) << LastError();
    ASSERT_GE(items.size(), 2u);
    // The QR code is square, 100 dots at most and taller than the three
    // lines: the picture is 512 dots wide and as high as the code.
    const std::string& picture = items[0];
    ASSERT_EQ(picture.rfind("R picture [graphics 512x", 0), 0u) << picture;
    const int height = std::atoi(picture.c_str() + std::strlen("R picture [graphics 512x"));
    EXPECT_GE(height, 72);
    EXPECT_LE(height, 100);
    // Left: the code begins the line; right: it ends it (32 dots of margin).
    const std::string ink = std::string(align) == "Left" ? ", ink 32-" : "-543]";
    EXPECT_NE(picture.find(ink), std::string::npos) << picture;
    EXPECT_EQ(items[1], "R text 1 after");

#if !defined(_WIN32)
    if (emulator_->Attached()) continue;
    const Png png = ReadPng(NewestPicture(tapeDir_->Path()));
    ASSERT_EQ(png.width, 576);
    // The code, `height` dots square, at its side: black in the corners of
    // its finder patterns (top left, top right, bottom left).
    const bool left = std::string(align) == "Left";
    const int side = height;
    const int codeLeft = left ? 32 : 544 - side;
    EXPECT_TRUE(png.Black(codeLeft, 0));
    EXPECT_TRUE(png.Black(codeLeft + side - 1, 0));
    EXPECT_TRUE(png.Black(codeLeft, side - 1));
    // The lines stand beside the code, in the first 72 rows, and nothing
    // of theirs goes lower.
    const int textFrom = left ? 32 + side : 32;
    const int textTo = left ? 544 : 544 - side;
    int textInk = 0;
    for (int y = 0; y < 72; ++y) {
      for (int x = textFrom; x < textTo; ++x)
        textInk += png.Black(x, y) ? 1 : 0;
    }
    EXPECT_GT(textInk, 100);
    for (int y = 72; y < height; ++y) {
      for (int x = textFrom; x < textTo; ++x)
        ASSERT_FALSE(png.Black(x, y)) << x << "," << y;
    }
#endif
  }
}

}  // namespace
}  // namespace tessan
