// The checks run over a fiscal document before it is printed: taxpayer
// numbers (operator, buyer, agent and supplier of each item) and marking
// codes. They never stop the document; the device writes each warning to
// its log.
#pragma once

#include <string>
#include <vector>

namespace tessan {

class TFiscalDocument_Tag;

// The warning texts (UTF-8), in the order the values are met:
//   "Тег %u содержит некорректное значение ИНН: %s (%s)"
//   "Маркировка %s содержит некорректное base64 значение (у товара "%s")"
//   "Маркировка %s содержит некорректное значение "%s" - не GTIN и не GS1
//    (у товара "%s")"
// A value that cannot be read at all (a malformed element) is left to the
// operation that reads it for real, which reports it.
std::vector<std::string> CheckFiscalDocumentValues(const TFiscalDocument_Tag& root);

}  // namespace tessan
