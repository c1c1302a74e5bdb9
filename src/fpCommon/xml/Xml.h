// XML shared by the whole driver.
//
// Host texts (configuration, documents, menu requests) are read strictly:
// a text that is not exactly one well-formed document in an encoding the
// driver can convert is refused as a whole, rather than half read, so that a
// garbled item name never reaches the printer or the fiscal storage.
//
// Reply documents are written straight through the DOM: a document with
// version "1.0", encoding "utf-8" and one root element, serialised without
// indentation.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tessan {

struct THostXml {
  // Empty when doc holds the document; else why the text was refused.
  std::string error;
  // The text is well-formed but has no element at all (the callers have a
  // text of their own for that case).
  bool noElement = false;

  explicit operator bool() const { return error.empty() && !noElement; }
};

// Reads a host's text into doc. The text ends at its first zero byte, as
// hosts pass zero-terminated strings. Texts declared as windows-1251 or
// cp866 are converted first; those declared as ISO-8859-1 are widened;
// texts declared (or, without a declaration, implied) to be UTF-8 must be
// valid UTF-8; any other declared encoding is refused. The document must
// hold one element and nothing but markup (comments, processing
// instructions) and blanks around it.
THostXml ParseHostXml(pugi::xml_document& doc, std::string_view text);

// Reloads a document written by the driver itself, its declaration kept.
bool ParseOwnXml(pugi::xml_document& doc, const std::string& text);

// Clears doc, adds the declaration and a root element of the given name.
pugi::xml_node NewXmlDocument(pugi::xml_document& doc, const char* rootName);
// The whole document as text (declaration included), no indentation.
std::string XmlText(const pugi::xml_node& node);

}  // namespace tessan
