// The tape as pictures: barcodes the printer draws read back with zbar,
// a document drawn at the printer's resolution and decoded back from its
// PNG with libpng, and tessan-emu --tape's files with their numbering.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EmuTestSupport.h"
#include "base/Encoding.h"
#include "core/model/tape/TapeText.h"
#include "core/picture/TapePicture.h"
#include "posix/TapeFiles.h"
#include "support/ZbarRead.h"

namespace tessan::emu::test {
namespace {

Bytes Cat(Bytes a, const std::string& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Print(Rig& rig, const Bytes& request) {
  const Bytes answer = rig.Execute(request);
  ASSERT_GE(answer.size(), 2u);
  ASSERT_EQ(answer[1], 0x00) << std::hex << int(request[0]);
}

// What zbar reads in a picture, with a quiet zone around it.
std::string Decode(const Bitmap& picture) {
  return tessan::test::ZbarRead(picture.Width(), picture.Height(), 20,
                                [&](int x, int y) { return picture.At(x, y); });
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;  // one byte per dot, 0 black
  bool Black(int x, int y) const { return grey[static_cast<size_t>(y) * width + x] < 128; }
};

Decoded DecodePng(const std::string& png) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return d;
  image.format = PNG_FORMAT_GRAY;
  d.grey.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, d.grey.data(), 0, nullptr) == 0) return {};
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

const TapeItem& Last(Rig& rig) {
  return rig.State().tape.Items().back();
}

TEST(TapePicture, BarcodesReadBack) {
  const std::string url = "https://check.example/?t=20261205T1200&s=150.00";
  const std::string longData(300, 'Q');
  Bytes ean;
  PutLE(ean, 460123456789, 5);
  const struct {
    const char* name;
    std::vector<Bytes> requests;
    std::string decoded;
  } cases[] = {
      {"EAN-13", {Request(0xC2, kAdmin, ean)}, "4601234567893"},
      {"hardware EAN-13",
       {Request(0xCB, kAdmin, Cat({80, 2, '2', '2', '0'}, "460123456789"))},
       "4601234567893"},
      {"hardware Code-128",
       {Request(0xCB, kAdmin, Cat({60, 2, '3', '8', '0'}, "ABC-123"))},
       "ABC-123"},
      {"hardware Code-39",
       {Request(0xCB, kAdmin, Cat({60, 2, '1', '4', '0'}, "CODE39"))},
       "CODE39"},
      {"QR of one block",
       {Request(0xDD, kAdmin, Cat({0, 0}, url)),
        Request(0xDE, kAdmin, {3, static_cast<uint8_t>(url.size()), 0, 0, 0, 0, 4, 0, 1, 1})},
       url},
      {"QR of five blocks at version 20",
       {Request(0xDD, kAdmin, Cat({0, 10}, longData.substr(0, 64))),
        Request(0xDD, kAdmin, Cat({0, 11}, longData.substr(64, 64))),
        Request(0xDD, kAdmin, Cat({0, 12}, longData.substr(128, 64))),
        Request(0xDD, kAdmin, Cat({0, 13}, longData.substr(192, 64))),
        Request(0xDD, kAdmin, Cat({0, 14}, longData.substr(256))),
        Request(0xDE, kAdmin, {3, 0x2C, 0x01, 10, 20, 0, 3, 0, 3, 1})},
       longData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    for (const Bytes& request : c.requests)
      Print(rig, request);
    EXPECT_EQ(Decode(Last(rig).picture), c.decoded);
  }
  // The answer of DE: the version asked for, cell size, correction level
  // and the size.
  Rig rig;
  Print(rig, Request(0xDD, kAdmin, Cat({0, 0}, url)));
  const Bytes answer = rig.Execute(
      Request(0xDE, kAdmin, {3, static_cast<uint8_t>(url.size()), 0, 0, 5, 0, 5, 0, 2, 1}));
  const int side = Last(rig).picture.Width();
  EXPECT_EQ(answer, (Bytes{0xDE, 0x00, 5, 0, 5, 0, 2, static_cast<uint8_t>(side), 0,
                           static_cast<uint8_t>(side), 0}));
  EXPECT_EQ(side, (17 + 4 * 5) * 5);
}

// The lettering of a hardware barcode goes where its text position says.
TEST(TapePicture, HardwareBarcodeLetteringByTextPosition) {
  const auto draw = [](uint8_t position) {
    Rig rig;
    Print(rig, Request(0xCB, kAdmin, Cat({50, 2, position, '8', '0'}, "TEXT")));
    return Last(rig).picture;
  };
  const Bitmap none = draw('0'), above = draw('1'), below = draw('2'), both = draw('3');
  EXPECT_EQ(none.Height(), 50);
  const int lettering = above.Height() - none.Height();
  EXPECT_GT(lettering, 5);
  EXPECT_EQ(below.Height(), none.Height() + lettering);
  EXPECT_EQ(both.Height(), none.Height() + 2 * lettering);
  // The bars are the rows that equal the bars-only picture's first row.
  const auto barRow = [&](const Bitmap& b, int y) {
    for (int x = 0; x < b.Width(); ++x) {
      if (b.At(x, y) != none.At(x, 0)) return false;
    }
    return true;
  };
  EXPECT_TRUE(barRow(above, above.Height() - 1));
  EXPECT_FALSE(barRow(above, 0));
  EXPECT_TRUE(barRow(below, 0));
  EXPECT_FALSE(barRow(below, below.Height() - 1));
  EXPECT_FALSE(barRow(both, 0));
  EXPECT_TRUE(barRow(both, lettering));
}

// A document as the PNG shows it: 576 dots wide, each text line as high as
// its font's cell with its characters inside their cells, pictures dot for dot.
TEST(TapePicture, DocumentPictureAtThePrintersResolution) {
  Rig rig;
  Print(rig, Request(0x17, kAdmin, Cat({0x02}, Utf8ToCp1251("ЖЖ"))));
  Print(rig, Request(0x12, kAdmin, Cat({0x02}, Utf8ToCp1251("Ж"))));
  Bytes load{64, 0, 0, 1, 0, 1};
  Bytes line(64, 0);
  line[0] = 0x01;   // dot 0
  line[63] = 0x80;  // dot 511
  load.insert(load.end(), line.begin(), line.end());
  Print(rig, Request(0x4E, kAdmin, load));
  Print(rig, Request(0x4D, kAdmin, {3, 1, 0, 0, 1, 0, 0x02}));
  const std::vector<TapeItem> document = rig.State().tape.CurrentDocument();
  ASSERT_EQ(document.size(), 3u);

  TapeRenderer renderer;
  std::string font, error;
  ASSERT_TRUE(renderer.OpenDefault(font, error)) << error;
  std::string png;
  ASSERT_TRUE(EncodePng(renderer.Render(document, rig.State().mechanism.fonts), png));
  const Decoded d = DecodePng(png);
  ASSERT_EQ(d.width, 576);
  ASSERT_EQ(d.height, 24 + 48 + 3);

  // Ink of a region of the picture: its bounding box.
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  const auto ink = [&](int x0, int y0, int x1, int y1) {
    Box b;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (!d.Black(x, y)) continue;
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  };
  // Font 1: two characters in the 12x24 cells at the left, nothing beyond.
  const Box first = ink(0, 0, 12, 24), second = ink(12, 0, 24, 24);
  EXPECT_GE(first.right, first.left + 6) << "a character fills most of its cell";
  EXPECT_GE(first.bottom, first.top + 10);
  EXPECT_EQ(second.left - 12, first.left) << "the same character, one cell on";
  EXPECT_EQ(ink(24, 0, 576, 24).right, -1);
  // Font 2: the same character twice as wide and high.
  const Box bold = ink(0, 24, 24, 72);
  EXPECT_NEAR(bold.right - bold.left, 2 * (first.right - first.left), 3);
  EXPECT_NEAR(bold.bottom - bold.top, 2 * (first.bottom - first.top), 3);
  EXPECT_EQ(ink(24, 24, 576, 72).right, -1);
  // The graphics line three times, centred: dots 0 and 511 at 32 and 543.
  for (int y = 72; y < 75; ++y) {
    const Box row = ink(0, y, 576, y + 1);
    EXPECT_EQ(row.left, 32);
    EXPECT_EQ(row.right, 543);
    EXPECT_TRUE(d.Black(32, y) && d.Black(543, y) && !d.Black(33, y));
  }
}

TEST(TapePicture, CutDocumentsBecomeNumberedFiles) {
  tessan::test::TempDir dir;
  tessan::test::WriteFile(dir.File("0007.txt"), "from an earlier run\n");
  tessan::test::WriteFile(dir.File("notes.png"), "");
  Rig rig;
  TapeRenderer renderer;
  std::string font, error;
  ASSERT_TRUE(renderer.OpenDefault(font, error)) << error;
  posix::TapeFiles files(dir.Path(), rig.emu.Model(), renderer, nullptr);
  ASSERT_TRUE(files.Open(error)) << error;
  rig.State().tape.SetListener(&files);

  const Bytes cut = Request(0x25, kAdmin, {0x01});
  Print(rig, Request(0x17, kAdmin, Cat({0x03}, Utf8ToCp1251("Чек №1"))));
  Print(rig, Request(0xC2, kAdmin, {1, 0, 0, 0, 0}));
  Print(rig, cut);
  Print(rig, cut);  // nothing on it: no files
  Print(rig, Request(0x2F, kAdmin, Cat({0x02, 3}, "tall")));
  Print(rig, cut);
  Print(rig, Request(0x17, kAdmin, Cat({0x02}, "not cut yet")));
  EXPECT_TRUE(files.Write(rig.State().tape.CurrentDocument()));
  rig.State().tape.SetListener(nullptr);

  const std::string ean = Placeholder(rig.State().tape.Items()[1]);
  EXPECT_EQ(tessan::test::ReadFile(dir.File("0008.txt")), "Чек №1\n" + ean + "\n");
  EXPECT_EQ(tessan::test::ReadFile(dir.File("0009.txt")), "tall\n");
  EXPECT_EQ(tessan::test::ReadFile(dir.File("0010.txt")), "not cut yet\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("0011.txt")));
  EXPECT_EQ(files.LastPicture(), dir.File("0010.png"));
  const Decoded receipt = DecodePng(tessan::test::ReadFile(dir.File("0008.png")));
  EXPECT_EQ(receipt.width, 576);
  EXPECT_EQ(receipt.height, 24 + rig.State().tape.Items()[1].picture.Height());
  const Decoded tall = DecodePng(tessan::test::ReadFile(dir.File("0009.png")));
  EXPECT_EQ(tall.width, 576);
  EXPECT_EQ(tall.height, 48);  // font 3: 12x48
}

}  // namespace
}  // namespace tessan::emu::test
