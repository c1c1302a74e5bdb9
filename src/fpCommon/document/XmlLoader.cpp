/*
 * Parses the host's text, then checks the root element. The first failing step sets the error text
 * and returns.
 */
#include "fpCommon/document/XmlLoader.h"

#include "fpCommon/xml/Xml.h"

namespace tessan {

TXmlLoad LoadXmlDocument(pugi::xml_document& doc, std::string_view text,
                         std::string_view rootName) {
  TXmlLoad out;
  const std::string root(rootName);
  const THostXml parsed = ParseHostXml(doc, text);
  if (!parsed.error.empty()) {
    out.error = root + " xml loading syntax error: " + parsed.error;
    return out;
  }
  // Set before the name check, so a caller gets the element even when its name does not match.
  out.element = doc.document_element();
  if (!out.element) {
    out.error = root + " xml root element is absent";
  } else if (rootName != out.element.name()) {
    out.error = root + " xml root element is not " + root;
  }
  return out;
}

}  // namespace tessan
