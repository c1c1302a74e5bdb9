#include "fpCommon/document/XmlLoader.h"

#include "fpCommon/base/Encoding.h"
#include "fpCommon/base/Text.h"

namespace tessan {
namespace {

// The encoding named in a leading <?xml ...?> declaration, or empty.
std::string_view DeclaredEncoding(std::string_view text) {
  if (text.substr(0, 5) != "<?xml") return {};
  const size_t end = text.find("?>");
  const std::string_view decl = text.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t pos = at + 8;
  while (pos < decl.size() && (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' ||
                               decl[pos] == '\n' || decl[pos] == '=')) {
    ++pos;
  }
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return {};
  const char quote = decl[pos++];
  const size_t close = decl.find(quote, pos);
  if (close == std::string_view::npos) return {};
  return decl.substr(pos, close - pos);
}

// Single-byte Cyrillic code page of the declared encoding, or 0.
int CyrillicCodePage(std::string_view encoding) {
  for (const char* name : {"windows-1251", "cp1251", "x-cp1251"}) {
    if (AsciiIEquals(encoding, name)) return kCodePage1251;
  }
  for (const char* name : {"cp866", "ibm866", "866"}) {
    if (AsciiIEquals(encoding, name)) return kCodePage866;
  }
  return 0;
}

}  // namespace

TXmlLoad LoadXmlDocument(pugi::xml_document& doc, std::string_view text,
                         std::string_view rootName) {
  TXmlLoad out;
  const std::string root(rootName);
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);

  std::string converted;
  if (const int codePage = CyrillicCodePage(DeclaredEncoding(text))) {
    converted = CodePageToUtf8(text, codePage);
    text = converted;
  }

  const pugi::xml_parse_result parsed =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (parsed.status == pugi::status_no_document_element) {
    out.error = root + " xml root element is absent";
    return out;
  }
  if (!parsed) {
    out.error =
        root + " xml loading syntax error: " +
        Format("%s at offset %lld", parsed.description(), static_cast<long long>(parsed.offset));
    return out;
  }
  out.element = doc.document_element();
  if (!out.element) {
    out.error = root + " xml root element is absent";
  } else if (rootName != out.element.name()) {
    out.error = root + " xml root element is not " + root;
  }
  return out;
}

}  // namespace tessan
