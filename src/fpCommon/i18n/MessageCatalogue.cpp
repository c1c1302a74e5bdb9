/*
 * Keeps one process-wide dictionary of translations read from XLIFF files beside the module, keyed
 * by case-folded source text. LoadLanguageFrom clears it under the exclusive lock and refills it
 * from matching files; each loaded file may also reset the charset and code page. Lookups take the
 * shared lock. FormatTranslated looks up a printf template and formats the translation only when
 * its argument kinds are a prefix of the original's; otherwise it keeps the original output.
 */
#include "fpCommon/i18n/MessageCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include <pugixml.hpp>

#include "base/Encoding.h"
#include "platform/Charset.h"
#include "platform/Files.h"
#include "platform/Module.h"

namespace fs = std::filesystem;

namespace tessan {
namespace {

// Lower case for Latin and Cyrillic letters: catalogue keys match without
// regard to case.
std::string FoldCase(std::string_view utf8) {
  // Works on UTF-16 units so Cyrillic capitals can be folded by range: U+0410..U+042F move up
  // 0x20, and U+0400..U+040F move up 0x50, e.g. U+0401 to U+0451.
  std::u16string wide = Utf8ToUtf16(utf8);
  for (char16_t& c : wide) {
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c - u'A' + u'a');
    } else if (c >= 0x0410 && c <= 0x042F) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c >= 0x0400 && c <= 0x040F) {
      c = static_cast<char16_t>(c + 0x50);
    }
  }
  return Utf16ToUtf8(wide);
}

// A width or precision of a printf conversion, skipped; one given as '*'
// takes an int argument ('i').
void SkipCount(const char*& p, std::string& kinds) {
  // A '*' width or precision adds an 'i', since it takes an int from the argument list before the
  // converted value.
  if (*p == '*') {
    kinds += 'i';
    ++p;
  }
  while (*p >= '0' && *p <= '9')
    ++p;
}

// The flags, width and precision of a printf conversion, skipped.
void SkipFlagsWidthPrecision(const char*& p, std::string& kinds) {
  while (*p != '\0' && std::string_view("-+ #0").find(*p) != std::string_view::npos)
    ++p;
  SkipCount(p, kinds);
  if (*p == '.') {
    ++p;
    SkipCount(p, kinds);
  }
}

// The length modifier of a printf conversion ("ll", "h", ...).
std::string ReadLength(const char*& p) {
  std::string length;
  while (*p != '\0' && std::string_view("hlLqjzt").find(*p) != std::string_view::npos) {
    length += *p++;
  }
  return length;
}

// What a conversion consumes: 'i' an int, 'L' a 64-bit integer, 'f' a
// floating-point number, 's' a string, 'p' a pointer, '?' anything else.
char ConversionKind(char conversion, const std::string& length) {
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
      // Only "ll", "j" and "q" widen to 'L'; "l", "h" or "z" still count as 'i'.
      return length == "ll" || length == "j" || length == "q" ? 'L' : 'i';
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return 'f';
    case 's':
      return 's';
    case 'p':
      return 'p';
    default:
      return '?';
  }
}

// The argument kinds a printf template consumes, in order; used to tell
// whether a translated template can be formatted with the original's arguments.
std::string ArgumentKinds(const char* tmpl) {
  // Example: "%5.2f of %lld %%" gives "fL", and "%-*s" gives "is".
  std::string kinds;
  for (const char* p = tmpl; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    SkipFlagsWidthPrecision(p, kinds);
    const std::string length = ReadLength(p);
    // A '%' at the very end adds '?' and returns before the loop can step past the terminator.
    if (*p == '\0') return kinds + '?';
    kinds += ConversionKind(*p, length);
  }
  return kinds;
}

bool NameMatches(const std::string& name, const std::string& prefix, const std::string& suffix,
                 bool wildcard) {
  // The length test comes before substr, so the suffix is never taken from before the name's
  // start. Without the wildcard only exactly prefix plus suffix matches.
  if (!AsciiIStartsWith(name, prefix) || name.size() < prefix.size() + suffix.size()) return false;
  if (!AsciiIEquals(name.substr(name.size() - suffix.size()), suffix)) return false;
  return wildcard || name.size() == prefix.size() + suffix.size();
}

std::vector<std::string> FindFiles(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix, bool wildcard) {
  std::vector<std::string> found;
  std::error_code ec;
  // An empty folder means the working directory; an error opening or stepping through the
  // directory just ends the listing.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : platform::FsPath(folder), ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = platform::Utf8Path(it->path().filename());
    if (NameMatches(name, prefix, suffix, wildcard))
      found.push_back(platform::Utf8Path(it->path()));
  }
  // Sorted so the load order, and with it which file's entries and charset win, does not depend on
  // directory order.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

TDict& TDict::Instance() {
  static TDict dict;
  return dict;
}

void TDict::ClearLocked() {
  entries_.clear();
  charset_ = kDefaultCharset;
  codePage_ = kDefaultCodePage;
}

void TDict::Clear() {
  std::unique_lock<std::shared_mutex> guard(lock_);
  ClearLocked();
}

void TDict::LoadLanguage(const std::string& language) {
  LoadLanguageFrom(platform::ModuleDir() + platform::ModuleBaseName(), language);
}

void TDict::LoadLanguageFrom(const std::string& basePath, const std::string& language) {
  std::unique_lock<std::shared_mutex> guard(lock_);
  ClearLocked();
  const size_t slash = basePath.find_last_of("\\/");
  const std::string folder =
      slash == std::string::npos ? std::string() : basePath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? basePath : basePath.substr(slash + 1);
  // Later files overwrite earlier keys and the charset. Every name.*.xlf/.xliff whose
  // target-language equals the language loads first; name.<language>.xlf/.xliff then load whatever
  // their target-language says, so they win.
  for (const auto& f : FindFiles(folder, name + ".", ".xlf", true))
    LoadFileLocked(f, &language);
  for (const auto& f : FindFiles(folder, name + ".", ".xliff", true))
    LoadFileLocked(f, &language);
  const std::string localized = name + "." + language;
  for (const auto& f : FindFiles(folder, localized, ".xlf", false)) {
    LoadFileLocked(f, nullptr);
  }
  for (const auto& f : FindFiles(folder, localized, ".xliff", false)) {
    LoadFileLocked(f, nullptr);
  }
}

void TDict::SetCharsetLocked(int charset) {
  charset_ = charset;
  if (charset == 1) {
    codePage_ = 0;
  } else if (charset == 85) {
    codePage_ = kCodePageUtf8;
  } else {
    codePage_ = platform::CodePageFromCharset(charset);
  }
}

void TDict::LoadFileLocked(const std::string& path, const std::string* language) {
  pugi::xml_document doc;
  if (!doc.load_file(platform::FsPath(path).c_str())) return;
  pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "xliff") return;
  pugi::xml_node file = root.child("file");
  if (!file) return;
  if (language != nullptr && *language != file.attribute("target-language").value()) return;
  // A missing, unparsable or out-of-range charset falls back to the default. It is applied before
  // the body check, so a file without a body still changes it.
  const auto charset = ParseInt64(file.attribute("orvexlng:charset").value());
  SetCharsetLocked(charset && *charset >= 0 && *charset <= 0x7FFFFFFF ? static_cast<int>(*charset)
                                                                      : kDefaultCharset);
  pugi::xml_node body = file.child("body");
  if (!body) return;
  for (pugi::xml_node unit : body.children("trans-unit")) {
    const std::string target = unit.child("target").text().get();
    // Units with an empty target are skipped, so their source stays untranslated; a repeated
    // source takes the last target.
    if (target.empty()) continue;
    entries_[FoldCase(unit.child("source").text().get())] = target;
  }
}

std::string TDict::Translate(std::string_view text) const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  if (entries_.empty()) return std::string(text);
  const auto it = entries_.find(FoldCase(text));
  return it == entries_.end() ? std::string(text) : it->second;
}

std::string TDict::TranslateCp1251(std::string_view text) const {
  // The lookup key and the result are both UTF-8.
  return Translate(Cp1251ToUtf8(text));
}

std::string TDict::FormatTranslatedV(const char* tmpl, va_list args) const {
  if (tmpl == nullptr) return {};
  // The arguments are copied each time they are used, because a va_list can be walked only once.
  // The untranslated output is built first as the fallback.
  va_list copy;
  va_copy(copy, args);
  std::string plain = FormatV(tmpl, copy);
  va_end(copy);
  const std::string translated = Translate(tmpl);
  if (translated == tmpl) return plain;
  const std::string wanted = ArgumentKinds(translated.c_str());
  const std::string given = ArgumentKinds(tmpl);
  // The translation may use fewer arguments, but they must be the same kinds in the same order.
  // For "%d of %s" (is), "%d left" (i) fits; "%s: %d" (si) does not, and the plain text comes back
  // with the translation appended.
  const bool fits = wanted.find('?') == std::string::npos &&
                    given.compare(0, wanted.size(), wanted) == 0 && wanted.size() <= given.size();
  if (!fits) return translated.empty() ? plain : plain + " " + translated;
  va_list again;
  va_copy(again, args);
  std::string out = FormatV(translated.c_str(), again);
  va_end(again);
  return out;
}

std::string TDict::FormatTranslated(const char* tmpl, ...) const {
  va_list args;
  va_start(args, tmpl);
  std::string out = FormatTranslatedV(tmpl, args);
  va_end(args);
  return out;
}

int TDict::Charset() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return charset_;
}

int TDict::CodePage() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return codePage_;
}

std::string TDict::ToHostEncoding(std::string_view utf8) const {
  // Uses the current code page, set by the last loaded file or reset by Clear.
  return platform::Utf8ToCodePage(utf8, CodePage());
}

size_t TDict::Size() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return entries_.size();
}

}  // namespace tessan
