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

// Parses the host's text into doc and checks the document element's name
// against rootName (exact comparison). The text ends at its first zero byte,
// as the host passes zero-terminated strings. Texts declared as
// windows-1251 or cp866 are converted to UTF-8 before parsing; all others
// are read as UTF-8 (or Latin-1 when so declared).
TXmlLoad LoadXmlDocument(pugi::xml_document& doc, std::string_view text, std::string_view rootName);

}  // namespace tessan
