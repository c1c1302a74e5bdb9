// Reply documents are written straight through the DOM: a document with
// version "1.0", encoding "utf-8" and one root element, serialised without
// indentation.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace tessan {

// Clears doc, adds the declaration and a root element of the given name.
pugi::xml_node NewXmlDocument(pugi::xml_document& doc, const char* rootName);
// The whole document as text (declaration included), no indentation.
std::string XmlText(const pugi::xml_node& node);

}  // namespace tessan
