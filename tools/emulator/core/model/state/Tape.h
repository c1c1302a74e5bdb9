// What the printer put on paper, in order: text lines with their font,
// pictures (graphics and logos), barcodes and cuts, on the receipt tape and
// the control tape. Tests and the control channel read it to see what was
// printed; the printing commands and the fiscal documents write to it.
//
// A cut ends a document: whoever listens (tessan-emu --tape writes files)
// gets the receipt tape's items since the previous cut. The tape keeps what
// was printed since the last reset, but no more than a bounded amount: the
// oldest items go first, so that an emulator that runs for days does not
// grow without end.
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

  const std::deque<TapeItem>& Items() const { return items_; }
  // The receipt tape's items since the last cut.
  std::vector<TapeItem> CurrentDocument() const;
  // The text lines of the receipt tape since the last cut, UTF-8.
  std::vector<std::string> CurrentReceiptText() const;
  // Forgets what was printed; the listener stays.
  void Clear();

  void SetListener(TapeListener* listener) { listener_ = listener; }
  TapeListener* Listener() const { return listener_; }

 private:
  void Add(TapeItem item);
  void Trim();

  std::deque<TapeItem> items_;
  size_t cuts_ = 0;
  size_t pictureBytes_ = 0;
  TapeListener* listener_ = nullptr;
};

}  // namespace tessan::emu
