// Loading of the host's XML documents: the shared steps of the three input
// documents (fiscal, non-fiscal, programming) with their error texts. A
// loader never raises; its outcome is an error text, empty on success.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tessan {

struct TXmlLoad {
  // The document element; empty when the text does not parse or has none.
  // It is set even when its name is not the expected one.
  pugi::xml_node element;
  // Empty on success, else one of
  //   "<root> xml loading syntax error: <parser message>"
  //   "<root> xml root element is absent"
  //   "<root> xml root element is not <root>"
  std::string error;
};

// Parses the host's text into doc (strictly, see ParseHostXml: a text that
// is not one document in an encoding the driver reads is a syntax error) and
// checks the document element's name against rootName (exact comparison).
TXmlLoad LoadXmlDocument(pugi::xml_document& doc, std::string_view text, std::string_view rootName);

}  // namespace tessan
