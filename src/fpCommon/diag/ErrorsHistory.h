// The last few non-zero results of a device, kept as XML elements so that
// the status reply can carry them as a LastErrors element.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <pugixml.hpp>

#include "platform/Clock.h"

namespace tessan {

// A bounded list of XML elements, oldest first, safe to use from any thread.
class THistoryXML {
 public:
  // A capacity below 1 means unlimited.
  explicit THistoryXML(int32_t capacity);
  virtual ~THistoryXML() = default;

  // Appends a deep copy of the element; the caller keeps its own.
  void AddCopy(const pugi::xml_node& element);
  int32_t Count() const;
  int32_t Capacity() const { return capacity_; }
  // Appends to parent an element named rootName holding a copy of every
  // entry, oldest first, and returns it.
  pugi::xml_node ToXML(const char* rootName, pugi::xml_node parent) const;

 private:
  using Entry = std::shared_ptr<const pugi::xml_document>;
  std::deque<Entry> Snapshot() const;

  int32_t capacity_;
  std::deque<Entry> entries_;
  mutable std::mutex lock_;
};

class TErrorsHistory : public THistoryXML {
 public:
  TErrorsHistory(int32_t capacity, platform::Clock& clock) : THistoryXML(capacity), clock_(clock) {}

  // Records an Error element with the current time, the code and the text.
  void AddError(int32_t code, const std::string& text);
  // The LastErrors element under parent.
  pugi::xml_node LastErrors(pugi::xml_node parent) const { return ToXML("LastErrors", parent); }
  // The LastErrors element as XML text (for log lines).
  std::string LastErrorsText() const;

 private:
  platform::Clock& clock_;
};

}  // namespace tessan
