// A host document bound to element objects: owns the DOM and the root
// element object. The three input documents (fiscal, non-fiscal and
// programming) are instances of it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "fpCommon/document/Tag.h"
#include "fpCommon/document/XmlLoader.h"

namespace tessan {

template <class RootTag>
class TBoundDocument {
 public:
  TBoundDocument(const TBoundDocument&) = delete;
  TBoundDocument& operator=(const TBoundDocument&) = delete;

  // True when the root element object is bound to the document's element.
  bool IsBound() const { return root_ != nullptr; }
  // The bound root, or an absent placeholder when loading failed, so a
  // reader that ignores the error text still never meets a null object.
  const RootTag& Root() const { return root_ ? *root_ : *placeholder_; }

 protected:
  // Loads the text; errorText receives the loader's text (empty on
  // success). bindOnWrongName binds a document element of another name too
  // (the programming document binds before it checks the name).
  TBoundDocument(std::string_view xml, std::string& errorText, const char* rootName,
                 bool bindOnWrongName = false) {
    errorText.clear();
    const TXmlLoad load = LoadXmlDocument(doc_, xml, rootName);
    errorText = load.error;
    if (load.element && (load.error.empty() || bindOnWrongName)) {
      root_ = std::make_unique<RootTag>(TBinding::Bound(load.element, nullptr));
    }
    if (!root_) placeholder_ = std::make_unique<RootTag>(TBinding::Absent(rootName, nullptr));
  }
  ~TBoundDocument() = default;

 private:
  // Declared first so it is freed last: the element objects refer into it.
  pugi::xml_document doc_;
  std::unique_ptr<RootTag> root_;
  std::unique_ptr<RootTag> placeholder_;
};

}  // namespace tessan
