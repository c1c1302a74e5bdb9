// T_Tag: the base of every element binding. A document is parsed once and
// each element the driver knows is bound to an object of its class; the
// device operations walk those objects and never touch the DOM.
//
// An element class records what the document contains: one slot per
// declared attribute (empty when the document lacks it), one slot per single
// child element (the first of that name) and one array per repeated child.
// Whether something is required, and which default stands in for it, is
// decided by the reader at the point of use through the accessors:
//
//   item.Quantity().AsInteger()                   required: raises when absent
//   item.QuantityUnitType(true, "0").AsInteger()  optional with a default
//   doc.Root().Header(true).Operator(true)        placeholders through missing
//                                                 elements, never null
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "fpCommon/document/Attr.h"

namespace tessan {

class T_Tag;

// How an element object comes to be: bound to a DOM node, or made as an
// absent placeholder for a child element the document does not contain.
struct TBinding {
  pugi::xml_node node;    // empty for a placeholder
  const T_Tag* parent;    // the object that creates this one; null for a root
  std::string_view name;  // the placeholder's element name

  static TBinding Bound(pugi::xml_node node, const T_Tag* parent) { return {node, parent, {}}; }
  static TBinding Absent(std::string_view name, const T_Tag* parent) { return {{}, parent, name}; }
};

class T_Tag {
 public:
  explicit T_Tag(const TBinding& binding);
  virtual ~T_Tag();
  T_Tag(const T_Tag&) = delete;
  T_Tag& operator=(const T_Tag&) = delete;

  const std::string& TagName() const { return name_; }
  // The element's text content, taken once when it was bound.
  const std::string& TextContent() const { return text_; }
  const T_Tag* ParentTag() const { return parent_; }
  bool IsAbsent() const { return absent_; }
  pugi::xml_node Node() const { return node_; }

  // "Item ~ Receipt ~ FiscalDocument": the name, then each ancestor's name
  // up to the root, innermost first.
  std::string Path() const;

  // A declared attribute, read the way the typed accessors of the element
  // classes read it: the attribute when the document has it; otherwise, when
  // optional, a default attribute holding def; otherwise the error
  // "<path> - <name> attribute is absent".
  //
  // A default lives in the element's default slot; it stays valid at least
  // until the element itself is freed, so a reference to it may be kept
  // while further defaults are handed out.
  const T_Attr& Attribute(std::string_view name, bool optional = false,
                          std::string_view def = {}) const;
  // The attribute when the document has it, else null. Undeclared names are
  // an internal error.
  const T_Attr* FindAttribute(std::string_view name) const;
  // Declared attribute names, base class first, in declaration order.
  std::vector<std::string_view> DeclaredAttributes() const;

  // Puts a new default attribute into the default slot and returns it.
  const T_Attr& MakeDefault(std::string name, std::string_view value) const;
  // The default most recently handed out (null before the first).
  const T_Attr* DefaultSlot() const { return default_.get(); }

  // Raises "<path> ~ <child> tag is absent".
  [[noreturn]] void RaiseChildAbsent(std::string_view child) const;

 protected:
  // Appends attribute slots and looks each one up in the node.
  void DeclareAttributes(std::initializer_list<const char*> names);

 private:
  struct AttrSlot {
    const char* name;
    std::unique_ptr<T_Attr> attr;  // null when the document lacks it
  };
  const AttrSlot* FindSlot(std::string_view name) const;

  pugi::xml_node node_;
  const T_Tag* parent_;
  std::string name_;
  std::string text_;
  std::vector<AttrSlot> attrs_;
  mutable std::unique_ptr<T_Attr> default_;
  // Defaults replaced in the slot, kept so that references handed out
  // earlier never dangle.
  mutable std::vector<std::unique_ptr<T_Attr>> retired_;
  bool absent_;
};

// Accessor of a declared attribute, named after it.
#define TESSAN_TAG_ATTRIBUTE(Name)                                             \
  const T_Attr& Name(bool optional = false, std::string_view def = {}) const { \
    return Attribute(#Name, optional, def);                                    \
  }

// A single child element of class C: the first child with the name when the
// document has one, and an absent placeholder of the same class.
//
// The placeholder is made when first asked for: made at binding, a
// placeholder's own children would be made too, and every document would
// carry an absent copy of the whole element tree its class knows. A
// document is read by one call at a time, so the first read needs no lock;
// once made, the placeholder stays until the owner goes, and references to
// it stay valid.
template <class C>
class TChild {
 public:
  void Bind(const T_Tag& owner, const char* name) {
    name_ = name;
    if (!owner.IsAbsent()) {
      if (const pugi::xml_node node = owner.Node().child(name)) {
        present_ = std::make_unique<C>(TBinding::Bound(node, &owner));
      }
    }
  }
  // The child; when missing, the placeholder if optional, else the error
  // "<owner path> ~ <name> tag is absent".
  const C& Get(const T_Tag& owner, bool optional) const {
    if (present_) return *present_;
    if (!optional) owner.RaiseChildAbsent(name_);
    if (!placeholder_) placeholder_ = std::make_unique<C>(TBinding::Absent(name_, &owner));
    return *placeholder_;
  }
  const C* Present() const { return present_.get(); }

 private:
  const char* name_ = "";
  std::unique_ptr<C> present_;
  mutable std::unique_ptr<C> placeholder_;
};

// A repeated child element, in document order.
template <class C>
using TArray = std::vector<std::unique_ptr<C>>;

// Binds every child element named name of the owner's node or, with a
// container, of the owner's first container element; the members take the
// owner as parent either way.
template <class C>
void BindArray(TArray<C>& out, const T_Tag& owner, const char* container, const char* name) {
  if (owner.IsAbsent()) return;
  const pugi::xml_node from = container ? owner.Node().child(container) : owner.Node();
  for (const pugi::xml_node node : from.children(name)) {
    out.push_back(std::make_unique<C>(TBinding::Bound(node, &owner)));
  }
}

// The element's text content as the document model reads it: the text of
// every text and CDATA node below the element, in document order.
std::string NodeTextContent(pugi::xml_node node);

}  // namespace tessan
