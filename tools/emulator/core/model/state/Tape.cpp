#include "core/model/state/Tape.h"

#include <iterator>

#include "base/Encoding.h"

namespace tessan::emu {

void Tape::Text(uint8_t tapeFlags, int font, const std::string& cp1251) {
  std::string line = cp1251;
  for (char& ch : line) {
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
  // The document is taken before the cut joins the tape, and the listener
  // is told after: whatever it does, the tape is whole.
  std::vector<TapeItem> document = CurrentDocument();
  TapeItem cut;
  cut.kind = TapeItem::Kind::kCut;
  cut.tapes = tapes::kReceipt;
  cut.font = 0;
  Add(std::move(cut));
  if (listener_ != nullptr) listener_->DocumentCut(document);
}

std::vector<TapeItem> Tape::CurrentDocument() const {
  auto begin = items_.end();
  while (begin != items_.begin() && std::prev(begin)->kind != TapeItem::Kind::kCut)
    --begin;
  std::vector<TapeItem> document;
  for (auto it = begin; it != items_.end(); ++it) {
    if ((it->tapes & tapes::kReceipt) != 0) document.push_back(*it);
  }
  return document;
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
}

void Tape::Add(TapeItem item) {
  if (item.kind == TapeItem::Kind::kCut) ++cuts_;
  pictureBytes_ += item.picture.SizeBytes();
  items_.push_back(std::move(item));
  Trim();
}

void Tape::Trim() {
  while (items_.size() > 1 && (cuts_ > kTapeMaxDocuments || items_.size() > kTapeMaxItems ||
                               pictureBytes_ > kTapeMaxPictureBytes)) {
    const TapeItem& oldest = items_.front();
    if (oldest.kind == TapeItem::Kind::kCut) --cuts_;
    pictureBytes_ -= oldest.picture.SizeBytes();
    items_.pop_front();
  }
}

}  // namespace tessan::emu
