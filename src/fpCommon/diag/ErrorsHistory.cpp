/*
 * Keeps a mutex-guarded deque of one-element XML documents and trims the oldest past capacity.
 * TErrorsHistory fills it with timestamped Error elements, which LastErrors and LastErrorsText
 * render.
 */
#include "fpCommon/diag/ErrorsHistory.h"

#include <limits>
#include <sstream>

#include "base/DateTime.h"

namespace tessan {

THistoryXML::THistoryXML(int32_t capacity)
    : capacity_(capacity < 1 ? std::numeric_limits<int32_t>::max() : capacity) {}

void THistoryXML::AddCopy(const pugi::xml_node& element) {
  // The copy is made before the lock is taken. Each entry is its own document, so snapshots still
  // hold entries that trimming later drops.
  auto copy = std::make_shared<pugi::xml_document>();
  copy->append_copy(element);
  std::lock_guard<std::mutex> guard(lock_);
  entries_.push_back(std::move(copy));
  while (static_cast<int64_t>(entries_.size()) > capacity_)
    entries_.pop_front();
}

int32_t THistoryXML::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int32_t>(entries_.size());
}

std::deque<THistoryXML::Entry> THistoryXML::Snapshot() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Copies only the shared pointers; entries are never changed after insertion, so ToXML reads
  // them without the lock.
  return entries_;
}

pugi::xml_node THistoryXML::ToXML(const char* rootName, pugi::xml_node parent) const {
  // The lock is held only for the snapshot, not while XML is produced.
  const auto entries = Snapshot();
  pugi::xml_node root = parent.append_child(rootName);
  for (const auto& entry : entries)
    root.append_copy(entry->first_child());
  return root;
}

void TErrorsHistory::AddError(int32_t code, const std::string& text) {
  pugi::xml_document doc;
  pugi::xml_node error = doc.append_child("Error");
  error.append_attribute("dateTime") = FormatXmlDateTime(clock_.Now()).c_str();
  error.append_attribute("errorCode") = code;
  error.append_attribute("errorText") = text.c_str();
  AddCopy(error);
}

std::string TErrorsHistory::LastErrorsText() const {
  pugi::xml_document doc;
  LastErrors(doc);
  std::ostringstream out;
  // Prints just the LastErrors element, with no declaration, unindented.
  doc.first_child().print(out, "", pugi::format_raw);
  return out.str();
}

}  // namespace tessan
