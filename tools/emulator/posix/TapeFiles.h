// tessan-emu --tape DIR: every document the printer cuts off becomes two
// files in DIR, numbered on from the highest number already there:
//   NNNN.txt  its lines, UTF-8 (pictures and barcodes as [...] placeholders)
//   NNNN.png  its picture, 576 dots wide, one bit per dot
// A document with nothing on it (two cuts in a row) writes nothing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/model/PrinterModel.h"
#include "core/model/state/Tape.h"
#include "core/picture/TapePicture.h"

namespace tessan::emu::posix {

class TapeFiles : public TapeListener {
 public:
  // `model` gives the fonts the text lines are drawn in; `errors` receives
  // one line per file that cannot be written (stderr in tessan-emu).
  TapeFiles(std::string dir, const PrinterModel& model, TapeRenderer& renderer, std::FILE* errors);

  // Creates the folder when needed and finds the next number.
  bool Open(std::string& error);

  void DocumentCut(const std::vector<TapeItem>& document) override;
  // Writes a document (one not cut yet, at exit); false when nothing was written.
  bool Write(const std::vector<TapeItem>& document);

  // The picture of the last document written, empty before the first.
  const std::string& LastPicture() const { return lastPicture_; }

 private:
  bool WriteFile(const std::string& path, const std::string& content);

  std::string dir_;
  const PrinterModel& model_;
  TapeRenderer& renderer_;
  std::FILE* errors_;
  unsigned next_ = 1;
  std::string lastPicture_;
};

}  // namespace tessan::emu::posix
