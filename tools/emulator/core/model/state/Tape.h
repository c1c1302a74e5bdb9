// What the printer put on paper, in order: text lines with their font,
// pictures (graphics and logos), barcodes and cuts, on the receipt tape and
// the control tape. Tests and the control channel read it to see what was
// printed; the printing commands and the fiscal documents write to it.
//
// What a command prints joins the tape at once, but comes out of the
// printer only as its print goes on: the items before OnPaper() are on
// paper, the rest are still in the printer (a print running, stopped by a
// paper end, or a receipt not closed yet). Whoever reads the paper (the
// tape's text, the control channel, the panel) sees only what is out.
//
// A cut ends a document: whoever listens (tessan-emu --tape writes files)
// gets the receipt tape's items since the previous cut, once the cut is
// out. The tape keeps what was printed since the last reset, but no more
// than a bounded amount: the oldest items go first, so that an emulator
// that runs for days does not grow without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/model/state/Bitmap.h"

namespace tessan::emu {

// Which tapes a line goes to (the flags byte of the printing commands).
namespace tapes {
inline constexpr uint8_t kControl = 0x01;
inline constexpr uint8_t kReceipt = 0x02;
inline constexpr uint8_t kSheet = 0x04;
}  // namespace tapes

struct TapeItem {
  enum class Kind : uint8_t { kText, kPicture, kBarcode, kCut };
  Kind kind = Kind::kText;
  uint8_t tapes = tapes::kReceipt;
  int font = 1;  // text: the font it was printed in
  // Text: the line, UTF-8. Barcode: its value (UTF-8 when it is, else as
  // code page 1251). Picture: what it is ("graphics", "logo 1-40").
  std::string text;
  std::string symbology;  // barcode: "EAN-13", "Code-128", "Code-39", "QR"
  int x = 0;              // picture and barcode: left edge on the paper, in dots
  Bitmap picture;         // picture and barcode: the dots
};

// Told about every document the printer cuts off.
class TapeListener {
 public:
  virtual ~TapeListener() = default;
  // The receipt tape's items from the previous cut to this one, in order.
  virtual void DocumentCut(const std::vector<TapeItem>& document) = 0;
};

// Bounds on what the tape keeps (see above).
inline constexpr size_t kTapeMaxDocuments = 100;
inline constexpr size_t kTapeMaxItems = 100000;
inline constexpr size_t kTapeMaxPictureBytes = 64u << 20;

class Tape {
 public:
  // A line of printed text in code page 1251. Control characters print as
  // blanks: nothing on the tape can break a line of its text form.
  void Text(uint8_t tapeFlags, int font, const std::string& cp1251);
  void Picture(uint8_t tapeFlags, std::string what, int x, Bitmap picture);
  void Barcode(uint8_t tapeFlags, std::string symbology, std::string value, int x, Bitmap picture);
  // The knife: ends the document on the receipt tape.
  void Cut();

  // Every item kept, on paper or not yet; the first PrintedCount() of them
  // are on paper.
  const std::deque<TapeItem>& Items() const { return items_; }
  size_t PrintedCount() const;
  // How many cut documents on paper the tape still keeps.
  size_t Cuts() const;
  // The receipt tape's items on paper since the last cut on paper.
  std::vector<TapeItem> CurrentDocument() const;
  // The text lines of those, UTF-8.
  std::vector<std::string> CurrentReceiptText() const;
  // Forgets what was printed, and what is still to come out; the listener
  // stays.
  void Clear();

  // Positions counted from the first item ever added, which trimming and
  // clearing do not move: End() is where the next item goes, OnPaper()
  // where the paper ends.
  uint64_t End() const { return added_; }
  uint64_t OnPaper() const { return onPaper_; }
  // The items up to `position` come out of the printer; every cut among
  // them is told to the listener. Never moves back.
  void FeedOut(uint64_t position);

  void SetListener(TapeListener* listener) { listener_ = listener; }
  TapeListener* Listener() const { return listener_; }

 private:
  void Add(TapeItem item);
  void Trim();

  // Index in items_ of an absolute position (items_.size() for End()).
  size_t IndexOf(uint64_t position) const;
  // The receipt tape's items from the cut before index `end` up to it.
  std::vector<TapeItem> DocumentBefore(size_t end) const;

  std::deque<TapeItem> items_;
  size_t cuts_ = 0;  // cut items kept, on paper or not
  uint64_t added_ = 0;
  uint64_t onPaper_ = 0;
  size_t pictureBytes_ = 0;
  TapeListener* listener_ = nullptr;
};

}  // namespace tessan::emu
