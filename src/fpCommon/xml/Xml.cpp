/*
 * Reads host texts into a pugixml document only when the whole text is acceptable, and builds and
 * prints the driver's own replies. ParseHostXml cuts the text at its first zero byte, has ToUtf8
 * convert it by its declared encoding, parses it in fragment mode and has TopLevelError refuse
 * anything besides one root element; after any refusal doc is left empty. ParseOwnXml,
 * NewXmlDocument and XmlText work on documents the driver wrote itself.
 */
#include "fpCommon/xml/Xml.h"

#include <sstream>

#include "base/Encoding.h"
#include "base/Text.h"

namespace tessan {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The encoding named in a leading <?xml ...?> declaration, or empty.
std::string_view DeclaredEncoding(std::string_view text) {
  // Only a declaration at the very start counts; without "?>" the rest of the text is searched.
  // Blanks and '=' are skipped in any mix, so encoding = 'cp866' gives cp866.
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

bool NamedAs(std::string_view encoding, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (AsciiIEquals(encoding, name)) return true;
  }
  return false;
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  // Each byte becomes one or two bytes, for example 0xE9 becomes 0xC3 0xA9, so twice the size is
  // the most ever needed.
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Brings the text to UTF-8 as its declaration asks; false with the reason
// when the declared encoding is not one the driver reads or the bytes do not
// match it.
bool ToUtf8(std::string_view text, std::string& utf8, std::string& error) {
  // The mark is cut off only to find the declaration; the converters get the whole text. A marked
  // text declaring any encoding other than UTF-8 is refused first, so the mark stays in only for
  // UTF-8.
  const bool marked = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
  const std::string_view body = marked ? text.substr(kByteOrderMark.size()) : text;
  const std::string_view encoding = DeclaredEncoding(body);
  const bool declaredUtf8 = encoding.empty() || NamedAs(encoding, {"utf-8", "utf8"});
  if (marked && !declaredUtf8) {
    error = "encoding \"" + std::string(encoding) + "\" contradicts the UTF-8 byte-order mark";
    return false;
  }
  if (NamedAs(encoding, {"windows-1251", "cp1251", "x-cp1251"})) {
    utf8 = Cp1251ToUtf8(text);
  } else if (NamedAs(encoding, {"cp866", "ibm866", "866"})) {
    utf8 = Cp866ToUtf8(text);
  } else if (NamedAs(encoding, {"iso-8859-1", "latin1", "iso_8859-1"})) {
    utf8 = Latin1ToUtf8(text);
  } else if (declaredUtf8 || NamedAs(encoding, {"us-ascii", "ascii"})) {
    const size_t bad = FirstInvalidUtf8(text);
    if (bad != std::string_view::npos) {
      error = Format("text is not valid UTF-8 at offset %lld", static_cast<long long>(bad));
      return false;
    }
    utf8 = std::string(text);
  } else {
    error = "unsupported encoding \"" + std::string(encoding) + "\"";
    return false;
  }
  return true;
}

// Whatever besides the one element the parser found at the top level: the
// parser keeps top-level text and further elements only in fragment mode,
// which is why the text is parsed as one.
std::string TopLevelError(const pugi::xml_document& doc) {
  bool element = false;
  for (const pugi::xml_node node : doc.children()) {
    // The parser's offsets point past the markup that opens a node.
    const auto at = static_cast<long long>(node.offset_debug());
    switch (node.type()) {
      case pugi::node_element:
        if (element)
          return Format("a second root element <%s> at offset %lld", node.name(), at - 1);
        element = true;
        break;
      case pugi::node_pcdata:
        return Format("text %s the root element at offset %lld", element ? "after" : "before", at);
      case pugi::node_cdata:
        // A CDATA section opens with the nine characters <![CDATA[, which are taken back so the
        // offset points at its start.
        return Format("text %s the root element at offset %lld", element ? "after" : "before",
                      at - 9);
      case pugi::node_doctype:
        // A document type before the root is accepted, as are comments, processing instructions
        // and declarations anywhere at the top level.
        if (element) return "a document type after the root element";
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace

THostXml ParseHostXml(pugi::xml_document& doc, std::string_view text) {
  THostXml out;
  doc.reset();
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);

  std::string utf8;
  if (!ToUtf8(text, utf8, out.error)) return out;

  constexpr unsigned kOptions =
      pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_fragment;
  const pugi::xml_parse_result parsed =
      doc.load_buffer(utf8.data(), utf8.size(), kOptions, pugi::encoding_utf8);
  if (!parsed) {
    out.error =
        Format("%s at offset %lld", parsed.description(), static_cast<long long>(parsed.offset));
  } else {
    out.error = TopLevelError(doc);
    // A text made only of a declaration, comments or blanks parses without error but has no
    // element; it is reported through noElement, not through an error text.
    out.noElement = out.error.empty() && !doc.document_element();
  }
  // Both an error and noElement make the result false, and doc is emptied so that no half-read
  // document remains.
  if (!out) doc.reset();
  return out;
}

bool ParseOwnXml(pugi::xml_document& doc, const std::string& text) {
  // load_string stops at the first zero byte, and a document without a root element counts as a
  // failure.
  return doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration) &&
         doc.document_element();
}

pugi::xml_node NewXmlDocument(pugi::xml_document& doc, const char* rootName) {
  doc.reset();
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  return doc.append_child(rootName);
}

std::string XmlText(const pugi::xml_node& node) {
  std::ostringstream out;
  // format_raw writes no indentation or line breaks; when node is the document itself, the
  // declaration is printed with it.
  node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tessan
