/*
 * Writes each non-empty document as a numbered text file and PNG picture in one folder. Open
 * creates the folder and scans existing NNNN.txt and .png names, so next_ continues past the
 * highest number found. DocumentCut and Write then share next_, taking one number per non-empty
 * document, and record the last picture written.
 */
#include "posix/TapeFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/Text.h"
#include "core/model/tape/TapeText.h"

namespace tessan::emu::posix {
namespace fs = std::filesystem;

TapeFiles::TapeFiles(std::string dir, const PrinterModel& model, TapeRenderer& renderer,
                     std::FILE* errors)
    : dir_(std::move(dir)), model_(model), renderer_(renderer), errors_(errors) {}

bool TapeFiles::Open(std::string& error) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (!fs::is_directory(dir_, ec)) {
    error = "cannot make the tape folder " + dir_ + (ec ? ": " + ec.message() : "");
    return false;
  }
  // Files of an earlier run stay: numbering goes on after the highest.
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    const std::string stem = entry.path().stem().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".txt" && extension != ".png") continue;
    // Only stems made purely of digits below 100000000 count. For example, 0042.png raises next_
    // to 43, while -5.txt or 12a.png are skipped.
    const auto number = ParseInt64(stem);
    if (number && *number >= 0 && *number < 100000000 &&
        stem.find_first_not_of("0123456789") == std::string::npos) {
      next_ = std::max(next_, static_cast<unsigned>(*number) + 1);
    }
  }
  return true;
}

void TapeFiles::DocumentCut(const std::vector<TapeItem>& document) {
  Write(document);
}

bool TapeFiles::Write(const std::vector<TapeItem>& document) {
  if (document.empty()) return false;
  // The number is used up even if a later write fails. %04u only pads, so 12345 stays five digits.
  const std::string base = (fs::path(dir_) / Format("%04u", next_++)).string();
  bool ok = WriteFile(base + ".txt", DocumentText(document));
  std::string png;
  // When drawing fails, the .txt may already exist, but no .png is written and lastPicture_ keeps
  // its earlier value.
  if (!EncodePng(renderer_.Render(document, model_.State().mechanism.fonts), png)) {
    if (errors_ != nullptr) std::fprintf(errors_, "tessan-emu: cannot draw %s.png\n", base.c_str());
    return false;
  }
  if (WriteFile(base + ".png", png)) {
    lastPicture_ = base + ".png";
  } else {
    ok = false;
  }
  return ok;
}

// Checking the stream after close catches a failed open, a failed write and a failed flush alike.
bool TapeFiles::WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (out) return true;
  if (errors_ != nullptr) std::fprintf(errors_, "tessan-emu: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace tessan::emu::posix
