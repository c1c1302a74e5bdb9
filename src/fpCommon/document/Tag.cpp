/*
 * Provides the base for all bound element classes. A T_Tag records its node, its parent tag, its
 * name and its gathered text at construction. Attributes must be declared before they can be read,
 * and declaring captures their values at once. Reads of undeclared names raise an assertion, while
 * missing declared attributes either raise an error with the element's path or yield a default
 * that stays valid for the tag's lifetime.
 */
#include "fpCommon/document/Tag.h"

#include "base/Errors.h"
#include "base/Text.h"

namespace tessan {
namespace {

constexpr const char* kSource = "fpCommon/document";

// CDATA is treated like plain text, so both kinds count toward a tag's text.
bool IsTextNode(pugi::xml_node node) {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

}  // namespace

// Example: for <a>x<b>y</b>z</a> the walk visits x, b, y and z in document order and returns
// "xyz". An element with no children returns "".
std::string NodeTextContent(pugi::xml_node node) {
  if (IsTextNode(node)) return node.value();
  // Iterative walk: a host document may nest deeper than the stack would like.
  std::string text;
  pugi::xml_node cur = node.first_child();
  while (cur) {
    if (IsTextNode(cur)) text += cur.value();
    if (cur.first_child()) {
      cur = cur.first_child();
      continue;
    }
    // When a subtree is finished, the walk climbs until some ancestor below node has a next
    // sibling. It stops once it is back at node, so siblings of node are never visited.
    while (cur && cur != node && !cur.next_sibling())
      cur = cur.parent();
    if (!cur || cur == node) break;
    cur = cur.next_sibling();
  }
  return text;
}

// An absent tag takes its name from the binding, so Path and error texts can still name the
// missing element.
T_Tag::T_Tag(const TBinding& binding)
    : node_(binding.node), parent_(binding.parent), absent_(!binding.node) {
  if (absent_) {
    name_ = binding.name;
  } else if (node_.type() == pugi::node_pcdata) {
    name_ = "#text";
  } else if (node_.type() == pugi::node_cdata) {
    name_ = "#cdata-section";
  } else {
    name_ = node_.name();
  }
  // The text is gathered once, here. Later changes to the XML are not reflected in it.
  if (!absent_) text_ = NodeTextContent(node_);
}

T_Tag::~T_Tag() = default;

// The path runs from this tag up to the root. Tag A whose parent is B, whose parent is C, gives "A
// ~ B ~ C".
std::string T_Tag::Path() const {
  std::string path = name_;
  for (const T_Tag* p = parent_; p; p = p->parent_) {
    path += " ~ ";
    path += p->name_;
  }
  return path;
}

// A slot is added even when the attribute is missing, so FindSlot tells "undeclared" (an
// assertion) apart from "not given" (a null attr).
void T_Tag::DeclareAttributes(std::initializer_list<const char*> names) {
  attrs_.reserve(attrs_.size() + names.size());
  for (const char* name : names) {
    AttrSlot slot{name, nullptr};
    // Only element nodes are searched for attributes. Absent tags and text nodes get empty slots.
    if (!absent_ && node_.type() == pugi::node_element) {
      if (const pugi::xml_attribute a = node_.attribute(name)) {
        slot.attr = std::make_unique<T_Attr>(this, name, a.value(), false);
      }
    }
    attrs_.push_back(std::move(slot));
  }
}

// The search is linear, and the first slot with the name wins if a name was declared twice.
const T_Tag::AttrSlot* T_Tag::FindSlot(std::string_view name) const {
  for (const AttrSlot& slot : attrs_) {
    if (name == slot.name) return &slot;
  }
  throw TAssertion(Format("attribute %s is not declared for element %s", std::string(name).c_str(),
                          name_.c_str()),
                   kSource);
}

const T_Attr* T_Tag::FindAttribute(std::string_view name) const {
  return FindSlot(name)->attr.get();
}

std::vector<std::string_view> T_Tag::DeclaredAttributes() const {
  std::vector<std::string_view> names;
  names.reserve(attrs_.size());
  for (const AttrSlot& slot : attrs_)
    names.emplace_back(slot.name);
  return names;
}

// A present attribute is returned whatever its text, even if empty. Only a missing one leads to
// the error "<path> - <name> attribute is absent" or to a default.
const T_Attr& T_Tag::Attribute(std::string_view name, bool optional, std::string_view def) const {
  const AttrSlot* slot = FindSlot(name);
  if (slot->attr) return *slot->attr;
  if (!optional) {
    throw TException(
        Format("%s%s%s attribute is absent", Path().c_str(), " - ", std::string(name).c_str()));
  }
  return MakeDefault(std::string(name), def);
}

const T_Attr& T_Tag::MakeDefault(std::string name, std::string_view value) const {
  // The previous default is moved into retired_ rather than destroyed, so a reference handed out
  // earlier still points to a live T_Attr.
  if (default_) retired_.push_back(std::move(default_));
  default_ = std::make_unique<T_Attr>(this, std::move(name), std::string(value), true);
  return *default_;
}

// The message has the form "<path> ~ <child> tag is absent", extending the path with the missing
// child's name.
void T_Tag::RaiseChildAbsent(std::string_view child) const {
  throw TException(
      Format("%s%s%s tag is absent", Path().c_str(), " ~ ", std::string(child).c_str()));
}

}  // namespace tessan
