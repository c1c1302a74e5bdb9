/*
 * Keeps the printed items in a deque that is addressed by absolute positions. added_ counts every
 * item ever added and onPaper_ marks how far the paper has come out; trimming drops items from the
 * front and moves neither counter. Each printing call builds a TapeItem and passes it to Add,
 * which updates the cut and picture-byte tallies that Trim checks against the bounds. FeedOut
 * moves onPaper_ forward one item at a time, and for each cut it passes it gives the listener the
 * receipt-tape items since the previous cut. The readers turn positions into deque indices through
 * IndexOf.
 */
#include "core/model/state/Tape.h"

#include <algorithm>

#include "base/Encoding.h"

namespace tessan::emu {

void Tape::Text(uint8_t tapeFlags, int font, const std::string& cp1251) {
  std::string line = cp1251;
  for (char& ch : line) {
    // Bytes below 0x20 become spaces before the conversion to UTF-8.
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  TapeItem item;
  item.kind = TapeItem::Kind::kText;
  item.tapes = tapeFlags;
  item.font = font;
  item.text = Cp1251ToUtf8(line);
  Add(std::move(item));
}

void Tape::Picture(uint8_t tapeFlags, std::string what, int x, Bitmap picture) {
  TapeItem item;
  item.kind = TapeItem::Kind::kPicture;
  item.tapes = tapeFlags;
  item.text = std::move(what);
  item.x = x;
  item.picture = std::move(picture);
  Add(std::move(item));
}

void Tape::Barcode(uint8_t tapeFlags, std::string symbology, std::string value, int x,
                   Bitmap picture) {
  TapeItem item;
  item.kind = TapeItem::Kind::kBarcode;
  item.tapes = tapeFlags;
  item.text = IsValidUtf8(value) ? std::move(value) : Cp1251ToUtf8(value);
  item.symbology = std::move(symbology);
  item.x = x;
  item.picture = std::move(picture);
  Add(std::move(item));
}

void Tape::Cut() {
  TapeItem cut;
  cut.kind = TapeItem::Kind::kCut;
  // The knife cuts only the receipt tape.
  cut.tapes = tapes::kReceipt;
  cut.font = 0;
  Add(std::move(cut));
}

size_t Tape::IndexOf(uint64_t position) const {
  // first is the absolute position of the front item. With 150 items added and 100 kept, first is
  // 50: position 30 maps to 0, 120 to 70 and 200 to 100.
  const uint64_t first = added_ - items_.size();
  if (position <= first) return 0;
  return static_cast<size_t>(std::min<uint64_t>(position - first, items_.size()));
}

size_t Tape::PrintedCount() const {
  return IndexOf(onPaper_);
}

size_t Tape::Cuts() const {
  size_t inPrinter = 0;
  for (size_t i = PrintedCount(); i < items_.size(); ++i)
    inPrinter += items_[i].kind == TapeItem::Kind::kCut ? 1 : 0;
  // cuts_ counts every cut kept, so taking away the cuts still in the printer leaves those on
  // paper.
  return cuts_ - inPrinter;
}

std::vector<TapeItem> Tape::DocumentBefore(size_t end) const {
  size_t begin = end;
  // Walks back to just after the previous cut, or to the front when no cut is kept.
  while (begin > 0 && items_[begin - 1].kind != TapeItem::Kind::kCut)
    --begin;
  std::vector<TapeItem> document;
  for (size_t i = begin; i < end; ++i) {
    // Items that only go to the control tape or the sheet are left out.
    if ((items_[i].tapes & tapes::kReceipt) != 0) document.push_back(items_[i]);
  }
  return document;
}

std::vector<TapeItem> Tape::CurrentDocument() const {
  return DocumentBefore(PrintedCount());
}

void Tape::FeedOut(uint64_t position) {
  // Clamped at End(), and the loop runs only forward, so the paper never moves back.
  position = std::min(position, added_);
  while (onPaper_ < position) {
    // The index of the item that is now coming out, taken before the counter moves.
    const size_t index = IndexOf(onPaper_);
    ++onPaper_;
    // The document is taken while the tape is whole; the listener may do
    // what it likes after.
    if (index < items_.size() && items_[index].kind == TapeItem::Kind::kCut &&
        listener_ != nullptr) {
      listener_->DocumentCut(DocumentBefore(index));
    }
  }
}

std::vector<std::string> Tape::CurrentReceiptText() const {
  std::vector<std::string> lines;
  for (const TapeItem& item : CurrentDocument()) {
    if (item.kind == TapeItem::Kind::kText) lines.push_back(item.text);
  }
  return lines;
}

void Tape::Clear() {
  items_.clear();
  cuts_ = 0;
  pictureBytes_ = 0;
  // Nothing is left pending, and positions keep counting from where they were.
  onPaper_ = added_;
}

void Tape::Add(TapeItem item) {
  if (item.kind == TapeItem::Kind::kCut) ++cuts_;
  pictureBytes_ += item.picture.SizeBytes();
  items_.push_back(std::move(item));
  ++added_;
  Trim();
}

void Tape::Trim() {
  // The newest item always stays, even when it alone is over a bound, such as a picture larger
  // than the byte limit.
  while (items_.size() > 1 && (cuts_ > kTapeMaxDocuments || items_.size() > kTapeMaxItems ||
                               pictureBytes_ > kTapeMaxPictureBytes)) {
    const TapeItem& oldest = items_.front();
    if (oldest.kind == TapeItem::Kind::kCut) --cuts_;
    pictureBytes_ -= oldest.picture.SizeBytes();
    items_.pop_front();
  }
}

}  // namespace tessan::emu
