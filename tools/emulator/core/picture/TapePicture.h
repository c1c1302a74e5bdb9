// The tape as a picture at the printer's resolution: a document is as wide
// as the paper (576 dots), its items one under the other, each text line as
// high as its font's character cell (the 26 answer) and each character drawn
// into its cell with FreeType from a monospace font, each picture and
// barcode as its dots at its place. PNG files of it are one bit per dot,
// 8 dots per millimetre.
//
// FreeType reads the font file itself; nothing here touches the OS.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/model/state/Bitmap.h"
#include "core/model/state/Mechanism.h"
#include "core/model/state/Tape.h"

namespace tessan::emu {

// Where the monospace font is looked for, in order: DejaVu Sans Mono
// (Debian's fonts-dejavu-core), then Liberation Mono (fonts-liberation).
const std::vector<std::string>& MonospaceFontPaths();

// A document taller than this is cut off at the bottom of its picture (some
// 12 metres of paper); its text file still holds all of it.
inline constexpr int kMaxPictureRows = 100000;

class TapeRenderer {
 public:
  TapeRenderer();
  ~TapeRenderer();
  TapeRenderer(const TapeRenderer&) = delete;
  TapeRenderer& operator=(const TapeRenderer&) = delete;

  // Loads a font file (TrueType or another scalable format FreeType
  // reads); false with the reason when it cannot.
  bool Open(const std::string& fontPath, std::string& error);
  // The first of MonospaceFontPaths() that loads; false when none does.
  bool OpenDefault(std::string& chosenPath, std::string& error);
  const std::string& FontPath() const { return fontPath_; }

  // One document as one picture as wide as the paper. Text is drawn only
  // once a font is open; without one its lines stay blank.
  Bitmap Render(const std::vector<TapeItem>& document, const Fonts& fonts);

 private:
  struct FreeType;
  void DrawText(Bitmap& page, int top, const std::string& utf8, const FontMetrics& cell);

  std::unique_ptr<FreeType> freeType_;
  std::string fontPath_;
};

// Marks the bottom of a document whose print stopped half-way (the paper
// ran out): a few blank rows and a torn edge below them.
void TearOff(Bitmap& picture);

// PNG of the picture: greyscale, one bit per dot, black where the dots are
// black, with its resolution (8 dots per millimetre). False for an empty
// picture or when libpng fails.
bool EncodePng(const Bitmap& picture, std::string& png);

}  // namespace tessan::emu
