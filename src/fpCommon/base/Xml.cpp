/*
 * Builds reply documents with a fresh declaration and root element, and renders any node as UTF-8
 * text with no indentation or line breaks.
 */
#include "fpCommon/base/Xml.h"

#include <sstream>

namespace tessan {

pugi::xml_node NewXmlDocument(pugi::xml_document& doc, const char* rootName) {
  doc.reset();
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  return doc.append_child(rootName);
}

std::string XmlText(const pugi::xml_node& node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tessan
