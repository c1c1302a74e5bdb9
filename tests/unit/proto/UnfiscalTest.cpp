// Non-fiscal printing against a scripted printer in virtual time: the exact
// commands and bytes of text lines, fonts, pending text, barcodes on the
// printer and as graphics, logos, feeds, waits and the end of a document.
// Barcode pictures come from a stand-in for the generator library unless a
// test is about loading the real one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tessan.drv/command/CommandCodes.h"
#include "Tessan.drv/proto/BarcodeGenerator.h"
#include "Tessan.drv/proto/Printer.h"
#include "Tessan.drv/proto/Unfiscal.h"
#include "base/Encoding.h"
#include "fpCommon/document/Unfiscal.h"
#include "fpCommon/host/Parameters.h"
#include "platform/Module.h"
#include "support/LogLines.h"
#include "unit/proto/ProtoTestSupport.h"

namespace tessan {
namespace {

using test::SentCommand;

// The stand-in library: a picture of `width` x `height` dots whose column x
// is black when x is even, or the error codes and sizes a test asks for.
struct FakeLibrary {
  int32_t width = 16;
  int32_t height = 4;
  // firstCode is returned from the sizing call, the one with a null Picture. secondCode is
  // returned from the filling call. A nonzero value lets a test pick the generator error the
  // driver must turn into text.
  int32_t firstCode = 0;
  int32_t secondCode = 0;
  uint32_t shortBy = 0;  // claims a picture this many bytes larger than it gives
  // Counters of Load and Release calls on FakeGenerator. Tests compare them to check that loads
  // and releases pair up and that codes the printer draws skip the library.
  int loads = 0;
  int releases = 0;
  // Copies of the last request and its value, so a test can see what the driver asked for after
  // the call has returned.
  BarCodeRequest lastRequest = {};
  std::string lastValue;
};
// Shared by the free function FakeGenerate and the tests, since the entry point takes no context
// of its own; the fixture resets it for each test.
FakeLibrary g_library;

// Follows a two-call protocol. A call with a null Picture reports the size and returns firstCode;
// a second call fills Length bytes with 0xAA and returns secondCode. Example: width 20 and height
// 5 give stride 3 and length 15. Width and Height are written back into the request as the
// library's own answer.
int32_t BCG_CALL FakeGenerate(BarCodeRequest* request, BarCodeReply* reply) {
  g_library.lastRequest = *request;
  g_library.lastValue.assign(request->Value, request->ValueLength);
  const uint32_t stride = (static_cast<uint32_t>(g_library.width) + 7) / 8;
  const uint32_t length = stride * static_cast<uint32_t>(g_library.height);
  request->Width = g_library.width;
  request->Height = g_library.height;
  if (reply->Picture == nullptr) {
    // The reported length is stride * height minus shortBy, so the buffer the driver sizes from it
    // is smaller than the width and height describe.
    reply->Length = length - g_library.shortBy;
    return g_library.firstCode;
  }
  for (uint32_t i = 0; i < reply->Length; ++i)
    reply->Picture[i] = 0xAA;
  return g_library.secondCode;
}

// Generator whose Load hands out FakeGenerate instead of opening a library file, so the empty
// folder given to the base is not used on this path.
class FakeGenerator : public TBarcodeGenerator {
 public:
  FakeGenerator() : TBarcodeGenerator("") {}

 protected:
  bool Load(BarCodeGenerate_t& entry, TUFRresult&) override {
    ++g_library.loads;
    entry = &FakeGenerate;
    return true;
  }
  void Release() override { ++g_library.releases; }
};

// The picture printed by 4E/4D commands, rebuilt dot by dot (512 wide).
struct PrintedPicture {
  std::vector<Bytes> lines;
  // Reads bit x % 8 of byte x / 8 of line y from the 64-byte lines, so the least significant bit
  // is the leftmost dot.
  bool Dot(int x, int y) const {
    return (lines[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] >> (x % 8) & 1) != 0;
  }
};

class UnfiscalTest : public ::testing::Test {
 protected:
  UnfiscalTest() {
    g_library = FakeLibrary();
    link_.Answer(cmd::k11_GET_STATE, {test::StateAnswer()});
    link_.Answer(cmd::kFF01_GET_FN_STATUS, {test::FnStatusAnswer()});
    // The listed commands get an answer whose first byte is 0. Tests that need a refusal or a lost
    // answer replace it afterwards.
    for (uint32_t code :
         {cmd::k17_PRINT_NORMAL_TEXT, cmd::k12_PRINT_BOLD_TEXT, cmd::k2F_PRINT_TEXT_CUR_FONT,
          cmd::k13_BEEP, cmd::k28_OPEN_DRAWER, cmd::kC2_PRINT_EAN_13_BARCODE,
          cmd::kC3_PRINT_EXTENDED_PICTURE, cmd::kCB_PINRT_HARDWARE_BARCODE, cmd::kDD_LOAD_DATA,
          cmd::kDE_PRINT_MULTIDIMENS_BARCODE, cmd::k4E_LOAD_GRAPHICS_512,
          cmd::k4D_PRINT_GRAPHICS_512, cmd::k52_PRINT_CLISHE, cmd::k25_CUT}) {
      link_.Answer(code, {{0, 30}});
    }
    // Byte 10 set to 1 is the answer that ends the cut polling; an all-zero answer keeps it
    // polling, as EndOfDocumentFeedsPrintsTheHeaderAndCuts shows.
    Bytes ready(16, 0);
    ready[10] = 0x01;
    link_.Answer(cmd::kD1_ERROR_CODES, {ready});
    // Font 1 of 576-dot paper, 12 dots a character; nine fonts.
    link_.Answer(cmd::k26_GET_FONT_PARAMS, {{0, 0x40, 0x02, 12, 24, 9}});
    // Builds the parameters, printer and unfiscal printer with no parameters; tests that need
    // other settings call Configure again.
    Configure("");
  }

  // Driver parameters, then a fresh printer with them.
  void Configure(const std::string& parameters, int32_t defaultFont = -1) {
    // The parameters are wrapped in the element layout TParameters parses. A new TPrinter is built
    // each time, so the settings of an earlier case do not remain.
    params_ = std::make_unique<TParameters>("<x><P>" + parameters + "</P></x>",
                                            DriverParameterTable(), error_);
    printer_ = std::make_unique<TPrinter>(link_, *log_, callbacks_, clock_, *params_, own_);
    // Ten characters for a normal line and five for a bold one.
    // RefusedLineIsSentOnceMoreCutToTheLineWidth relies on these widths when it cuts a refused
    // line.
    printer_->Settings().lineLength = 10;
    printer_->Settings().boldLineLength = 5;
    // -1 or 0 keep the normal text command. A positive value sends lines through the current-font
    // command with that font, as the first cases of FontAndCommandByTheLineAttributes show.
    printer_->Settings().defaultFont = defaultFont;
    // Taken from the parameter, or 0 when it is absent; WaitsAndTheDelayBetweenItems sets it to
    // 15.
    printer_->Settings().unfiscalLineDelay =
        static_cast<int32_t>(params_->GetParam(kUnfiscLinesBetweenDelay).IntegerOr(0));
    // The unfiscal printer owns the fake generator, so a test that needs the real library replaces
    // unfiscal_ as a whole.
    unfiscal_ = std::make_unique<TUnfiscalPrinter>(*printer_, std::make_unique<FakeGenerator>());
  }

  bool Print(const std::string& xml) {
    std::string error;
    // A parse error here would be a fault in the test's own XML rather than what the test checks,
    // so the error is only expected to be empty.
    doc_ = std::make_unique<TUnfiscal>(xml, error);
    EXPECT_EQ(error, "");
    // Clearing the sent list makes Printed, Picture, Count and Codes see only this document's
    // commands.
    link_.sent.clear();
    return unfiscal_->Print(doc_->Root(), result_);
  }

  // What the document printed: everything but the clean-up's queries, the
  // check's question for the fonts and the closing header print.
  std::vector<SentCommand> Printed() const {
    std::vector<SentCommand> out;
    for (const SentCommand& c : link_.sent) {
      // Dropping these lets expected lists hold only the document's own output. Tests that care
      // about the header or the status queries read link_.Codes or Count instead.
      if (c.code == cmd::k11_GET_STATE || c.code == cmd::kFF01_GET_FN_STATUS ||
          c.code == cmd::k26_GET_FONT_PARAMS || c.code == cmd::k52_PRINT_CLISHE) {
        continue;
      }
      out.push_back(c);
    }
    return out;
  }

  PrintedPicture Picture() const {
    PrintedPicture p;
    for (const SentCommand& c : link_.sent) {
      if (c.code != cmd::k4E_LOAD_GRAPHICS_512) continue;
      // Each 4E command carries its line count in bytes 3 and 4, low byte first, then 64 bytes per
      // line from byte 6. Lines of all loads are appended in send order, so two codes in one
      // document stack into one list.
      const size_t count = c.params[3] | c.params[4] << 8;
      for (size_t i = 0; i < count; ++i) {
        p.lines.emplace_back(c.params.begin() + 6 + static_cast<std::ptrdiff_t>(i * 64),
                             c.params.begin() + 6 + static_cast<std::ptrdiff_t>(i * 64 + 64));
      }
    }
    return p;
  }

  static SentCommand Text(uint32_t code, Bytes head, const std::string& utf8) {
    // Expected text is written in UTF-8 and converted to the printer's code page, giving the bytes
    // the driver must produce.
    const std::string cp = Utf8ToCp1251(utf8);
    head.insert(head.end(), cp.begin(), cp.end());
    return {code, head};
  }
  static SentCommand Normal(const std::string& text) {
    // 0x02 is the head byte a line gets with no Tapes or Slip; FontAndCommandByTheLineAttributes
    // shows how those change it.
    return Text(cmd::k17_PRINT_NORMAL_TEXT, {0x02}, text);
  }

  // Declaration order matters: members are built in this order, and log_, callbacks_ and link_
  // take the clock and log declared before them.
  test::VirtualClock clock_;
  std::unique_ptr<TLog> log_ = TLog::InMemory(5, clock_);
  TCallBacks callbacks_{*log_};
  std::string error_;
  std::unique_ptr<TParameters> params_;
  // own_ is handed to the printer; result_ is the object each Print reports into and that the
  // tests read.
  TUFRresult own_;
  TUFRresult result_;
  test::FakePrinterLink link_{*log_, clock_};
  std::unique_ptr<TPrinter> printer_;
  std::unique_ptr<TUnfiscalPrinter> unfiscal_;
  std::unique_ptr<TUnfiscal> doc_;
};

TEST_F(UnfiscalTest, FontAndCommandByTheLineAttributes) {
  struct Case {
    const char* attributes;
    const char* parameters;
    int32_t defaultFont;
    SentCommand sent;
  };
  // BigWidth alone picks font 4 and BigHeight alone font 1, unless DoubleWFont or DoubleHFont
  // names another. An explicit FontNum wins over BigWidth. Both Big attributes together switch to
  // the bold command whatever the font. Tapes changes the head byte: 2 gives 0x01 and 0 gives
  // 0x03.
  const Case cases[] = {
      {"", "", -1, Normal("x")},
      {"", "", 0, Normal("x")},
      {"", "", 2, Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 2}, "x")},
      {R"(FontNum="3")", "", 2, Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 3}, "x")},
      {R"(BigWidth="1")", "", -1, Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 4}, "x")},
      {R"(BigWidth="1")", "<DoubleWFont>6</DoubleWFont>", -1,
       Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 6}, "x")},
      {R"(BigWidth="1" FontNum="5")", "", -1, Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 5}, "x")},
      {R"(BigHeight="1")", "", -1, Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 1}, "x")},
      {R"(BigHeight="1")", "<DoubleHFont>7</DoubleHFont>", -1,
       Text(cmd::k2F_PRINT_TEXT_CUR_FONT, {0x02, 7}, "x")},
      {R"(BigHeight="1" BigWidth="1" FontNum="3")", "", 2,
       Text(cmd::k12_PRINT_BOLD_TEXT, {0x02}, "x")},
      {R"(Tapes="2")", "", -1, Text(cmd::k17_PRINT_NORMAL_TEXT, {0x01}, "x")},
      {R"(Tapes="0")", "", -1, Text(cmd::k17_PRINT_NORMAL_TEXT, {0x03}, "x")},
      {R"(FontNum="-1")", "", -1, Normal("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // Each case reconfigures, so its parameters and default font apply to a fresh printer.
    Configure(c.parameters, c.defaultFont);
    ASSERT_TRUE(
        Print(std::string("<Unfiscal><TextLine Text=\"x\" ") + c.attributes + "/></Unfiscal>"))
        << result_.FullText();
    EXPECT_EQ(Printed(), std::vector<SentCommand>{c.sent});
  }
  // A slip document adds the sheet flag.
  ASSERT_TRUE(Print(R"(<Unfiscal Slip="1"><TextLine Text="x" Tapes="3"/></Unfiscal>)"));
  // On a slip, Tapes 3 gives 0x07 as the head byte.
  EXPECT_EQ(Printed(), std::vector<SentCommand>{Text(cmd::k17_PRINT_NORMAL_TEXT, {0x07}, "x")});
}

// A document is read and checked whole before its first line goes out: a
// value printing would stop at fails the document with its message, and
// nothing of it is printed, whichever item holds the value. The fonts are
// those the printer says it has (255 when it does not say).
TEST_F(UnfiscalTest, ADocumentThatFailsItsCheckPrintsNothing) {
  struct Case {
    std::string item;
    const char* parameters;
    int32_t code;
    const char* message;
  };
  // Each case holds one item with a bad value, plus the code and message prefix expected. The
  // RawBlock case has an empty prefix, which matches any message, so only its code is checked.
  const Case cases[] = {
      {R"(<BarCode Type="EAN13" Value="1"/>)", "", 303,
       "BarCode ~ Unfiscal - Type value \"EAN13\" is wrong BarCodeType value"},
      {R"(<TextLine Text="x" FontNum="x"/>)", "", 303,
       "TextLine ~ Unfiscal - FontNum value \"x\" is not integer"},
      {R"(<TextLine Text="x" FontNum="12"/>)", "", 200,
       "Invalid FontNum value 12, must be in limits [1...9]"},
      {R"(<TextLine Text="x" BigWidth="1"/>)", "<DoubleWFont>0</DoubleWFont>", 200,
       "Invalid DoubleWFont value 0, must be in limits [1...9]"},
      {R"(<TextPart Text="x" Tapes="two"/>)", "", 303,
       "TextPart ~ Unfiscal - Tapes value \"two\" is not integer"},
      {R"(<BarCode Value="12A"/>)", "", 303, "Barcode value 12A is not integer value"},
      {R"(<BarCode Type="Code-39" Value="Щ"/>)", "", 303,
       "Barcode value \"Щ\" cannot be coded in Code-39"},
      {R"(<BarCode Type="QRCode" CorrectionLevel="30%" Value=")" + std::string(1274, 'q') +
           R"("/>)",
       "", 200,
       "QR-code data of 1274 bytes is too long for correction level 30%: at most 1273 bytes"},
      {R"(<BarCode Type="QRCode" Value="q" FlowTextLines="1" Height="600"/>)", "", 200,
       "Barcode is too wide"},
      {R"(<BarCode Type="Code-128"/>)", "", 303, "BarCode ~ Unfiscal - Value attribute is absent"},
      {R"(<RawBlock Encoding="Base64">!!</RawBlock>)", "", 303, ""},
      {R"(<Pass Lines="many"/>)", "", 303, "Pass ~ Unfiscal - Lines value \"many\" is not integer"},
      {R"(<Drawer Number="2"/>)", "", 200, "Invalid DrawerNum value 2, must be in limits [0...1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Configure(c.parameters);
    // The bad item is put first, after a printed line and a beep, or last. This shows the check
    // covers the whole document before printing, not only the items up to the failing one.
    for (const char* where : {"first", "middle", "last"}) {
      SCOPED_TRACE(where);
      const std::string before =
          std::string(where) == "first" ? "" : R"(<TextLine Text="a"/><Beep/>)";
      const std::string after = std::string(where) == "last" ? "" : R"(<TextLine Text="b"/>)";
      // CutAfter would end a printed document with the header and a cut. The zero count of header
      // prints below shows that the closing steps are skipped too.
      std::string doc = R"(<Unfiscal CutAfter="1">)";
      doc += before;
      doc += c.item;
      doc += after;
      doc += "</Unfiscal>";
      EXPECT_FALSE(Print(doc));
      EXPECT_EQ(result_.Code(), c.code);
      // rfind at position 0 checks that the message starts with the expected text.
      EXPECT_EQ(result_.Message().rfind(c.message, 0), 0u) << result_.Message();
      EXPECT_EQ(Printed(), std::vector<SentCommand>{});
      EXPECT_EQ(link_.Count(cmd::k52_PRINT_CLISHE), 0);
    }
  }
  // A printer that does not tell its fonts: any font a byte holds.
  link_.Answer(cmd::k26_GET_FONT_PARAMS, {{0x37}});
  Configure("");
  ASSERT_TRUE(Print(R"(<Unfiscal><TextLine Text="x" FontNum="200"/></Unfiscal>)"))
      << result_.FullText();
  EXPECT_FALSE(Print(R"(<Unfiscal><TextLine Text="x" FontNum="256"/></Unfiscal>)"));
  EXPECT_EQ(result_.Message(), "Invalid FontNum value 256, must be in limits [1...255]");
}

TEST_F(UnfiscalTest, RefusedLineIsSentOnceMoreCutToTheLineWidth) {
  // The first answer refuses the 12-character line. The retry carries its first 10 characters, the
  // configured line length.
  link_.Answer(cmd::k17_PRINT_NORMAL_TEXT, {{0x33}, {0, 30}});
  ASSERT_TRUE(Print(R"(<Unfiscal><TextLine Text="Съешь же ещё"/></Unfiscal>)"));
  EXPECT_EQ(Printed(), (std::vector<SentCommand>{Normal("Съешь же ещё"), Normal("Съешь же е")}));

  // A line within the width that the printer refuses while it finishes the
  // last print goes once more as it is.
  link_.Answer(cmd::k17_PRINT_NORMAL_TEXT, {{0x50}, {0, 30}});
  ASSERT_TRUE(Print(R"(<Unfiscal><TextLine Text="Итог"/></Unfiscal>)")) << result_.FullText();
  EXPECT_EQ(Printed(), (std::vector<SentCommand>{Normal("Итог"), Normal("Итог")}));

  // Bold lines are cut to the bold length of 5. With the refusal as the only answer the retry
  // fails too, so the document fails with the printer's error and the beep after the line is not
  // sent.
  link_.Answer(cmd::k12_PRINT_BOLD_TEXT, {{0x33}});
  EXPECT_FALSE(Print(R"(<Unfiscal><TextLine Text="1234567" BigWidth="1" BigHeight="1"/>)"
                     R"(<Beep/></Unfiscal>)"));
  EXPECT_EQ(result_.Code(), 200);
  EXPECT_NE(result_.Message().find("Ошибка ФР 51 (33h)"), std::string::npos);
  EXPECT_EQ(Printed(), (std::vector<SentCommand>{Text(cmd::k12_PRINT_BOLD_TEXT, {0x02}, "1234567"),
                                                 Text(cmd::k12_PRINT_BOLD_TEXT, {0x02}, "12345")}));
}

TEST_F(UnfiscalTest, PendingTextJoinsPartsRawDataAndBlocks) {
  const SentCommand beep{cmd::k13_BEEP, {}};
  struct Case {
    const char* name;
    const char* items;
    std::vector<SentCommand> sent;
  };
  const Case cases[] = {
      {"parts and a line make one line",
       R"(<TextPart Text="A"/><TextPart Text="B"/><TextLine Text="C"/>)",
       {Normal("ABC")}},
      {"a part left over prints after the beep",
       R"(<TextPart Text="A"/><Beep/>)",
       {beep, Normal("A")}},
      {"a block continues the pending line and splits at line ends",
       "<TextPart Text=\"P\"/><TextBlock>x\r\ny</TextBlock>",
       {Normal("Px"), Normal("y")}},
      {"raw data flushes what is pending and goes out unchanged",
       R"(<TextPart Text="A"/><RawBlock Encoding="Base64">G0AK</RawBlock><TextLine Text="B"/>)",
       {Normal("A"), {cmd::k17_PRINT_NORMAL_TEXT, {0x02, 0x1B, 0x40, 0x0A, 'B'}}}},
      {"raw text is printed in the printer's code page",
       R"(<RawBlock>Щи</RawBlock><TextLine Text="!"/>)",
       {{cmd::k17_PRINT_NORMAL_TEXT, {0x02, 0xD9, 0xE8, '!'}}}},
      {"line breaks inside a line print as blanks",
       "<TextLine Text=\"a&#10;b\"/>",
       {Normal("a b")}},
      {"additional data prints nothing",
       R"(<AddInfo Name="n" Data="d"/><TextLine Text="z"/>)",
       {Normal("z")}},
      {"feed lines", R"(<Pass Lines="2"/><Pass/>)", {Normal(" "), Normal(" "), Normal(" ")}},
      {"drawer", R"(<Drawer Number="1"/>)", {{cmd::k28_OPEN_DRAWER, {0x01}}}},
  };
  // Print clears the sent list, so each case is compared only with its own commands.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Print(std::string("<Unfiscal>") + c.items + "</Unfiscal>")) << result_.FullText();
    EXPECT_EQ(Printed(), c.sent);
  }
}

TEST_F(UnfiscalTest, OutOfRangeNumbersGiveTheirMessages) {
  struct Case {
    const char* items;
    int32_t code;
    const char* message;
  };
  // A Logo Number must be two line numbers joined by a dash, each from 1 to 1200. An EAN-13 value
  // may have at most twelve digits.
  const Case cases[] = {
      {R"(<Logo Number="5"/>)", 200, "Invalid Number field format: 5, must <n1>-<n2>"},
      {R"(<Logo Number="1-x"/>)", 200, "Invalid Number field format: 1-x, must <n1>-<n2>"},
      {R"(<Logo Number="1-1300"/>)", 200,
       "Invalid End graphic line number value 1300, must be in limits [1...1200]"},
      {R"(<Logo Number="0-3"/>)", 200,
       "Invalid Begin graphic line number value 0, must be in limits [1...1200]"},
      {R"(<BarCode Value="12345678901234"/>)", 200,
       "Invalid Barcode value value 12345678901234, must be in limits [0...999999999999]"},
      {R"(<BarCode Value="12A"/>)", 303, "Barcode value 12A is not integer value"},
      {R"(<BarCode Type="QRCode" Value=""/>)", 200, "QR-code data is too long or empty"},
      {R"(<Drawer Number="2"/>)", 200, "Invalid DrawerNum value 2, must be in limits [0...1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    // A TextPart is left pending before the bad item and a beep follows it, so the case shows that
    // neither goes out.
    EXPECT_FALSE(
        Print(std::string("<Unfiscal><TextPart Text=\"A\"/>") + c.items + "<Beep/></Unfiscal>"));
    EXPECT_EQ(result_.Code(), c.code);
    EXPECT_EQ(result_.Message(), c.message);
    EXPECT_EQ(link_.Count(cmd::k13_BEEP), 0);  // the block stops there
  }
  // Across all cases nothing slept and the library was never loaded, since each value is refused
  // before it is used.
  EXPECT_EQ(clock_.SleptMs(), 0);
  EXPECT_EQ(g_library.loads, 0);
}

// Waits and feeds beyond their bounds are brought to them with a warning:
// the rest of the document still prints.
TEST_F(UnfiscalTest, WaitsAndFeedsBeyondTheirBoundsAreBroughtToThem) {
  struct Case {
    const char* items;
    int64_t sleptMs;
    int feeds;
    const char* warning;
  };
  // MSecs is held to 0 to 60000 and Pass Lines to 0 to 1000. Each case gives the sleep and the
  // number of feed lines expected after the value is brought into range.
  const Case cases[] = {
      {R"(<Wait MSecs="60001"/>)", 60000, 0,
       "Wait MSecs 60001 is outside [0...60000], 60000 is used"},
      {R"(<Wait MSecs="-1"/>)", 0, 0, "Wait MSecs -1 is outside [0...60000], 0 is used"},
      {R"(<Pass Lines="100000000"/>)", 0, 1000,
       "Pass Lines 100000000 is outside [0...1000], 1000 is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    // The virtual clock accumulates over the cases, so each case measures the difference from its
    // value before the document.
    const int64_t slept = clock_.SleptMs();
    ASSERT_TRUE(Print(std::string("<Unfiscal>") + c.items + "<Beep/></Unfiscal>"))
        << result_.FullText();
    EXPECT_EQ(clock_.SleptMs() - slept, c.sleptMs);
    // Each feed line is one normal text command, so 1000 feeds mean 1000 such commands.
    EXPECT_EQ(link_.Count(cmd::k17_PRINT_NORMAL_TEXT), c.feeds);
    EXPECT_EQ(link_.Count(cmd::k13_BEEP), 1);
    EXPECT_TRUE(test::HasLine(*log_, kLogWarning, c.warning));
  }
}

TEST_F(UnfiscalTest, LogoPrintsItsStoredLines) {
  ASSERT_TRUE(Print(R"(<Unfiscal><Logo Number="2-1200"/></Unfiscal>)"));
  EXPECT_EQ(Printed(), (std::vector<SentCommand>{
                           {cmd::kC3_PRINT_EXTENDED_PICTURE, {0x02, 0x00, 0xB0, 0x04, 0x02}}}));
}

TEST_F(UnfiscalTest, BarcodesThePrinterDraws) {
  struct Case {
    const char* barcode;
    SentCommand sent;
  };
  // A BarCode without Type goes out as EAN-13 through the C2 command. Code-128 and Code-39 go
  // through the hardware barcode command, with the symbol's text after the head bytes.
  const Case cases[] = {
      {R"(Value="460123456789")", {cmd::kC2_PRINT_EAN_13_BARCODE, {0x15, 0xC5, 0x7E, 0x21, 0x6B}}},
      {R"(Type="Code-128" Value="AB" Height="300" Width="0" TextPosition="Top")",
       {cmd::kCB_PINRT_HARDWARE_BARCODE, {255, 1, '1', '8', '0', 'A', 'B'}}},
      {R"(Type="Code-39" Value="X1")",
       {cmd::kCB_PINRT_HARDWARE_BARCODE, {100, 2, '2', '4', '0', 'X', '1'}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.barcode);
    ASSERT_TRUE(Print(std::string("<Unfiscal><BarCode ") + c.barcode + "/></Unfiscal>"));
    EXPECT_EQ(Printed(), std::vector<SentCommand>{c.sent});
  }
  // Codes the printer draws itself need no picture, so the library stays unloaded.
  EXPECT_EQ(g_library.loads, 0);
}

TEST_F(UnfiscalTest, QrCodeIsLoadedInNumberedBlocksAndPrintedFromThem) {
  // 100 bytes do not fit one 64-byte block, so the first code takes blocks 0 and 1, holding 64 and
  // 36 bytes. The 4-byte second code fits block 2.
  const std::string first(100, 'q');
  const std::string second = "0123";
  ASSERT_TRUE(Print(R"(<Unfiscal><BarCode Type="QRCode" Value=")" + first +
                    R"(" Height="200" CorrectionLevel="15%" Align="Right"/>)" +
                    R"(<BarCode Type="QRCode" Value=")" + second + R"(" Height="20"/></Unfiscal>)"))
      << result_.FullText();
  const std::vector<SentCommand> sent = Printed();
  ASSERT_EQ(sent.size(), 5u);
  // A block command is a 0x00 byte, the block number, then up to 64 data bytes.
  auto block = [](uint8_t number, const std::string& data) {
    Bytes params = {0x00, number};
    params.insert(params.end(), data.begin(), data.end());
    return SentCommand{cmd::kDD_LOAD_DATA, params};
  };
  EXPECT_EQ(sent[0], block(0, first.substr(0, 64)));
  EXPECT_EQ(sent[1], block(1, first.substr(64)));
  // 100 bytes at 15 %: version 6, 41 cells, 200 / 41 = 4 dots a cell.
  EXPECT_EQ(sent[2], (SentCommand{cmd::kDE_PRINT_MULTIDIMENS_BARCODE,
                                  {0x03, 100, 0, 0, 6, 0, 4, 0, 0x01, 0x02}}));
  // The next code's blocks continue the document's numbering; its cell
  // size is raised to the smallest the printer takes.
  EXPECT_EQ(sent[3], block(2, second));
  EXPECT_EQ(sent[4], (SentCommand{cmd::kDE_PRINT_MULTIDIMENS_BARCODE,
                                  {0x03, 4, 0, 2, 1, 0, 3, 0, 0x03, 0x01}}));
  EXPECT_TRUE(test::HasLine(*log_, kLogTalk,
                            "QR-code calculated [Data bytes: 100, Version: 6, Cells count: 41, "
                            "Height: 200, Cell size: 4]"));
  EXPECT_TRUE(test::HasLine(
      *log_, kLogTalk,
      "QR-code printing [Version: 1 (1..40, 0 - auto), Cell size: 0 -> 3 (limits 3..8)]"));

  // A new document numbers from 0 again; one whose codes would run out of
  // numbers is refused before it loads any.
  const std::string big(7000, '7');
  const std::string code = R"(<BarCode Type="QRCode" CorrectionLevel="7%" Value=")" + big + "\"/>";
  ASSERT_TRUE(Print("<Unfiscal>" + code + "</Unfiscal>")) << result_.FullText();
  EXPECT_EQ(Printed().front(), block(0, big.substr(0, 64)));
  EXPECT_EQ(link_.Count(cmd::kDD_LOAD_DATA), 110);
  EXPECT_FALSE(Print("<Unfiscal>" + code + code + "</Unfiscal>"));
  EXPECT_EQ(result_.Message(), "Too much data to load");
  EXPECT_EQ(link_.Count(cmd::kDD_LOAD_DATA), 0);
}

TEST_F(UnfiscalTest, RefusedPrinterBarcodeIsDrawnAsGraphics) {
  // The printer refuses EAN-13, so both codes fall back to pictures from the generator.
  link_.Answer(cmd::kC2_PRINT_EAN_13_BARCODE, {{0x37}});
  g_library.width = 20;
  g_library.height = 5;
  ASSERT_TRUE(Print(R"(<Unfiscal><BarCode Value="123" Height="5" Width="1" TextPosition="No"/>)"
                    R"(<BarCode Value="4" Align="Right"/></Unfiscal>)"))
      << result_.FullText();
  EXPECT_EQ(result_.Code(), 0);
  // Two codes give two loads and two releases, so the library is loaded and released for each
  // drawn code.
  EXPECT_EQ(g_library.loads, 2);
  EXPECT_EQ(g_library.releases, 2);
  EXPECT_EQ(+g_library.lastRequest.Symbology, BCG_EAN13);  // + copies the packed field
  EXPECT_EQ(+g_library.lastRequest.Width, 20);             // what the library reported back
  EXPECT_EQ(g_library.lastValue, "4");

  // Five lines in two loads of the graphics buffer, then one print, per code.
  std::vector<SentCommand> sent = Printed();
  // Per code: the refused C2 command, two 4E loads of 3 and 2 lines, and one 4D print, making
  // eight commands for the two codes.
  ASSERT_EQ(sent.size(), 8u);
  EXPECT_EQ(sent[0].code, cmd::kC2_PRINT_EAN_13_BARCODE);
  EXPECT_EQ(Bytes(sent[1].params.begin(), sent[1].params.begin() + 6), (Bytes{64, 0, 0, 3, 0, 1}));
  EXPECT_EQ(sent[1].params.size(), 6u + 3 * 64);
  EXPECT_EQ(Bytes(sent[2].params.begin(), sent[2].params.begin() + 6), (Bytes{64, 3, 0, 2, 0, 1}));
  EXPECT_EQ(sent[3], (SentCommand{cmd::k4D_PRINT_GRAPHICS_512, {1, 1, 0, 0, 5, 0, 0x02}}));
  // Centred: 20 dots from 256 - 10; 0xAA bytes are black on even columns,
  // least significant bit leftmost.
  const PrintedPicture picture = Picture();
  // Two codes of five lines each give ten lines in the picture list.
  ASSERT_EQ(picture.lines.size(), 10u);
  for (int x = 240; x < 272; ++x) {
    EXPECT_EQ(picture.Dot(x, 0), x >= 246 && x < 266 && (x - 246) % 2 == 0) << x;
  }
  // Flush right.
  EXPECT_TRUE(picture.Dot(492, 5));
  EXPECT_FALSE(picture.Dot(491, 5));
  EXPECT_TRUE(picture.Dot(510, 5));
}

// Only a printer that refused its barcode command gets the picture: one
// whose answer never came may have printed the barcode already.
TEST_F(UnfiscalTest, ABarcodeCommandWithoutAnswerIsNotDrawnAgain) {
  struct Case {
    const char* barcode;
    uint32_t command;
  };
  for (const Case& c : {Case{R"(Value="460123456789")", cmd::kC2_PRINT_EAN_13_BARCODE},
                        Case{R"(Type="Code-128" Value="x")", cmd::kCB_PINRT_HARDWARE_BARCODE},
                        Case{R"(Type="QRCode" Value="q")", cmd::kDD_LOAD_DATA},
                        Case{R"(Type="QRCode" Value="q")", cmd::kDE_PRINT_MULTIDIMENS_BARCODE}}) {
    SCOPED_TRACE(c.command);
    // One answer to the given command is lost. The document then fails with code 103, with no
    // generator load and no graphics load, including for the QR block and print commands.
    link_.lostAnswers[c.command] = 1;
    EXPECT_FALSE(Print(std::string("<Unfiscal><BarCode ") + c.barcode + "/></Unfiscal>"));
    EXPECT_EQ(result_.Code(), 103);
    EXPECT_EQ(g_library.loads, 0);
    EXPECT_EQ(link_.Count(cmd::k4E_LOAD_GRAPHICS_512), 0);
  }
}

TEST_F(UnfiscalTest, GeneratorFailuresGiveTheirTexts) {
  struct Case {
    const char* name;
    const char* barcode;
    FakeLibrary library;
    const char* message;
    int loads;
  };
  // Each variant sets one fault: an error code on the sizing or filling call, a short picture, a
  // 513-dot width beyond the 512-dot line, or a width of 0 that gives an empty picture.
  FakeLibrary small;
  small.firstCode = 3;
  FakeLibrary textPos;
  textPos.secondCode = 0x85;
  FakeLibrary unknown;
  unknown.firstCode = 9;
  FakeLibrary shortPicture;
  shortPicture.shortBy = 1;
  FakeLibrary wide;
  wide.width = 513;
  FakeLibrary empty;
  empty.width = 0;
  // Cases with zero loads are refused on the size the driver works out before asking the library.
  // The largest 64-bit module width must also end as too wide.
  const Case cases[] = {
      {"too small buffer", R"(Type="QRCode" FlowTextLines="1" Value="q")", small,
       "Barcode generate error: Too small out buffer size", 1},
      {"code with the high bit", R"(Type="Code-128" Value="x")", textPos,
       "Barcode generate error: UnSupported text pos", 1},
      {"code without a text", R"(Type="Code-39" Value="x")", unknown,
       "Barcode generate error: Unknown error code 9", 1},
      {"short picture", R"(Type="Code-39" Value="x")", shortPicture,
       "Barcode generate out data array index out of range", 1},
      {"no dots", R"(Type="Code-39" Value="x")", empty,
       "Barcode generate out data array index out of range", 1},
      {"library widens it", R"(Type="Code-39" Value="x")", wide, "Barcode is too wide", 1},
      {"too wide before asking",
       R"(Type="Code-128" Width="4" Value="0123456789")",
       {},
       "Barcode is too wide",
       0},
      {"QR taller than a line is wide",
       R"(Type="QRCode" FlowTextLines="1" Height="513" Value="q")",
       {},
       "Barcode is too wide",
       0},
      {"enormous module width",
       R"(Type="Code-128" Width="9223372036854775807" Value="x")",
       {},
       "Barcode is too wide",
       0},
  };
  // The printer refuses hardware barcodes, so Code-128 and Code-39 go to the generator. A QR code
  // with flowing lines goes there as well, and no block load is needed.
  link_.Answer(cmd::kCB_PINRT_HARDWARE_BARCODE, {{0x37}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the whole global also resets the load and release counters for each case.
    g_library = c.library;
    EXPECT_FALSE(Print(std::string("<Unfiscal><BarCode ") + c.barcode + "/></Unfiscal>"));
    EXPECT_EQ(result_.Code(), 200);
    EXPECT_EQ(result_.Message(), c.message);
    EXPECT_EQ(g_library.loads, c.loads);
    // Releases equal loads in each case, so a failure after loading still releases the library.
    EXPECT_EQ(g_library.releases, c.loads);
    EXPECT_EQ(link_.Count(cmd::k4E_LOAD_GRAPHICS_512), 0);
  }
}

TEST_F(UnfiscalTest, LibraryMissingOrWithoutItsEntryPoint) {
  // Both folders lie under the module's directory. The expected messages carry the folder joined
  // with the library file name.
  const std::string missing = platform::ModuleDir() + "nowhere/";
  const std::string noEntry = platform::ModuleDir() + "no-entry/";
  const struct {
    std::string folder;
    std::string message;
  } cases[] = {
      {missing, "Unable to load library " + missing + BCG_LIBRARY_FILE},
      {noEntry,
       "Unable to get fucntion Generate address from library " + noEntry + BCG_LIBRARY_FILE},
  };
  // EAN-13 is refused, so the driver needs the generator.
  link_.Answer(cmd::kC2_PRINT_EAN_13_BARCODE, {{0x37}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // A real TBarcodeGenerator with the case's folder replaces the fake one, so its own loading is
    // what fails.
    unfiscal_ = std::make_unique<TUnfiscalPrinter>(*printer_,
                                                   std::make_unique<TBarcodeGenerator>(c.folder));
    EXPECT_FALSE(Print(R"(<Unfiscal><BarCode Value="1"/></Unfiscal>)"));
    EXPECT_EQ(result_.Code(), 200);
    EXPECT_EQ(result_.Message(), c.message);
  }
}

TEST_F(UnfiscalTest, KeptBarcodeAndItsFlowingLinesPrintAsOnePicture) {
  // A 100 x 30 code refused by the printer is drawn left-aligned. The next two text lines, the
  // second joined from a part and a line, are drawn into the same picture beside it.
  g_library.width = 100;
  g_library.height = 30;
  link_.Answer(cmd::kCB_PINRT_HARDWARE_BARCODE, {{0x37}});
  ASSERT_TRUE(Print(R"(<Unfiscal><BarCode Type="Code-128" Value="x" Align="Left" )"
                    R"(FlowTextLines="2"/><TextLine Text="MMMM"/><TextPart Text="MM"/>)"
                    R"(<TextLine Text="MM"/><TextLine Text="after"/></Unfiscal>)"))
      << result_.FullText();
  // The two lines went into the picture; the third is text again.
  EXPECT_EQ(link_.Count(cmd::k17_PRINT_NORMAL_TEXT), 1);
  EXPECT_EQ(Printed().back(), Normal("after"));
  const PrintedPicture picture = Picture();
  ASSERT_EQ(picture.lines.size(), 48u);  // two lines of 24 dots, taller than the code
  auto blackIn = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += picture.Dot(x, y) ? 1 : 0;
    return n;
  };
  // The code from dot 0, nothing in the gap, each line's text beside it.
  EXPECT_EQ(blackIn(0, 100, 0, 30), 50 * 30);
  // Nothing is black below the code or in the 8 dots after it, so the text lies from dot 108 on.
  EXPECT_EQ(blackIn(0, 108, 30, 48), 0);
  EXPECT_EQ(blackIn(100, 108, 0, 48), 0);
  EXPECT_GT(blackIn(108, 512, 0, 24), 20);
  EXPECT_GT(blackIn(108, 512, 24, 48), 20);
  EXPECT_EQ(blackIn(300, 512, 0, 48), 0);  // four characters reach nowhere near the end

  // Flush right, with fewer lines than it waits for: the end of the block
  // prints what there is.
  ASSERT_TRUE(Print(R"(<Unfiscal><BarCode Type="QRCode" Value="q" Align="Right" Height="30" )"
                    R"(FlowTextLines="5"/><TextLine Text="MMMM"/></Unfiscal>)"));
  // The QR code with flowing lines is drawn from the generator and loads no data blocks. The
  // fake's 100-dot width still applies, so flush right starts at 412, and the picture is the
  // code's 30 lines tall with the text at the left.
  EXPECT_EQ(link_.Count(cmd::kDD_LOAD_DATA), 0);
  const PrintedPicture right = Picture();
  ASSERT_EQ(right.lines.size(), 30u);
  EXPECT_TRUE(right.Dot(412, 0));
  EXPECT_FALSE(right.Dot(411, 0));
  EXPECT_GT(right.lines.size(), 0u);
  int textDots = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 120; ++x)
      textDots += right.Dot(x, y) ? 1 : 0;
  EXPECT_GT(textDots, 20);
}

TEST_F(UnfiscalTest, EndOfDocumentFeedsPrintsTheHeaderAndCuts) {
  Bytes busy(16, 0);
  Bytes ready(16, 0);
  ready[10] = 0x01;
  // Two busy answers and then the ready one make the cut polling ask three times.
  link_.Answer(cmd::kD1_ERROR_CODES, {busy, busy, ready});
  ASSERT_TRUE(Print(R"(<Unfiscal CutAfter="1"><TextLine Text="x"/></Unfiscal>)"));
  // Expected order: the two status queries, the text line, five feed lines, the header, the three
  // polls and the cut.
  std::vector<uint32_t> expected = {cmd::k11_GET_STATE, cmd::kFF01_GET_FN_STATUS,
                                    cmd::k17_PRINT_NORMAL_TEXT};
  for (int i = 0; i < 5; ++i)
    expected.push_back(cmd::k17_PRINT_NORMAL_TEXT);
  for (uint32_t code : {cmd::k52_PRINT_CLISHE, cmd::kD1_ERROR_CODES, cmd::kD1_ERROR_CODES,
                        cmd::kD1_ERROR_CODES, cmd::k25_CUT}) {
    expected.push_back(code);
  }
  EXPECT_EQ(link_.Codes(), expected);
  EXPECT_EQ(link_.sent[3], Normal(" "));
  EXPECT_EQ(link_.sent.back().params, Bytes{0x01});
  EXPECT_EQ(clock_.SleptMs(), 100);
  // The printer records the cut time from the clock.
  EXPECT_EQ(printer_->lastCutTime, clock_.Now());

  // No cut: the header only. A failed block still ends the document.
  link_.Answer(cmd::k17_PRINT_NORMAL_TEXT, {{0x6B}});
  EXPECT_FALSE(Print(R"(<Unfiscal><TextLine Text="x"/></Unfiscal>)"));
  EXPECT_EQ(link_.Codes().back(), cmd::k52_PRINT_CLISHE);
  EXPECT_EQ(link_.Count(cmd::k25_CUT), 0);
}

// A document the printer stops halfway still ends on paper (spacing, header,
// cut) while the printer answers; when the link is gone, the closing steps
// are not tried at all: each would wait out the link's whole retry cycle.
TEST_F(UnfiscalTest, AFailureMidDocumentEndsItOnlyWhileThePrinterAnswers) {
  const std::string doc =
      R"(<Unfiscal CutAfter="1"><TextLine Text="a"/><Beep/><TextLine Text="b"/></Unfiscal>)";
  // The beep is refused while the printer still answers, so the failure is reported with code 200.
  // The first line, the five feed lines, the header and the cut still print.
  link_.Answer(cmd::k13_BEEP, {{0x50}});  // still printing
  EXPECT_FALSE(Print(doc));
  EXPECT_EQ(result_.Code(), 200);
  EXPECT_EQ(link_.Count(cmd::k17_PRINT_NORMAL_TEXT), 1 + 5);
  EXPECT_EQ(link_.Count(cmd::k52_PRINT_CLISHE), 1);
  EXPECT_EQ(link_.Codes().back(), cmd::k25_CUT);

  // A lost answer ends with code 103 and the beep as the last command sent.
  link_.lostAnswers[cmd::k13_BEEP] = 1;
  EXPECT_FALSE(Print(doc));
  EXPECT_EQ(result_.Code(), 103);
  EXPECT_EQ(link_.Codes().back(), cmd::k13_BEEP);
  EXPECT_TRUE(test::HasLine(*log_, kLogWarning,
                            "The link is gone: the document is left without its spacing, header "
                            "and cut"));
}

TEST_F(UnfiscalTest, CutWaitsForThePrinterOnlyForAWhile) {
  // No feed lines come before the cut, so the polling alone decides the time slept.
  Configure("<PassBefCut>0</PassBefCut>");
  // A printer that stays busy is polled until kCutPollLimitMs have passed, and the cut is sent
  // anyway.
  link_.Answer(cmd::kD1_ERROR_CODES, {Bytes(16, 0)});
  ASSERT_TRUE(Print(R"(<Unfiscal CutAfter="1"/>)"));
  EXPECT_EQ(clock_.SleptMs(), kCutPollLimitMs);
  EXPECT_EQ(link_.Codes().back(), cmd::k25_CUT);
  // A short or refused answer ends the polling at once.
  for (const Bytes& answer : {Bytes(10, 0), Bytes{0x37}}) {
    link_.Answer(cmd::kD1_ERROR_CODES, {answer});
    const int64_t before = clock_.SleptMs();
    ASSERT_TRUE(Print(R"(<Unfiscal CutAfter="1"/>)"));
    EXPECT_EQ(clock_.SleptMs(), before);
    EXPECT_EQ(link_.Count(cmd::kD1_ERROR_CODES), 1);
    EXPECT_EQ(link_.Codes().back(), cmd::k25_CUT);
  }
}

TEST_F(UnfiscalTest, WaitsAndTheDelayBetweenItems) {
  Configure("<UnfiscLinesBetweenDelay>15</UnfiscLinesBetweenDelay>");
  ASSERT_TRUE(Print(R"(<Unfiscal><Wait MSecs="250"/><TextLine Text="x"/><Wait/></Unfiscal>)"));
  // The between-items delay is counted in milliseconds and adds to the explicit wait. The expected
  // total counts it three times for this three-item document.
  EXPECT_EQ(clock_.SleptMs(), 250 + 3 * 15);
}

}  // namespace
}  // namespace tessan
