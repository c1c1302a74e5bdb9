// The message catalogue: translations of the driver's texts loaded from
// XLIFF files beside the module, and the code page in which texts are
// handed to the host. One catalogue serves the whole process.
#pragma once

#include <cstdarg>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "base/Text.h"

namespace tessan {

class TDict {
 public:
  static constexpr int kDefaultCharset = 204;  // Cyrillic
  static constexpr int kDefaultCodePage = 1251;

  // The process-wide catalogue.
  static TDict& Instance();

  // Clears the catalogue and loads the files for the language from the
  // module's folder (Tessan.*.xlf, Tessan.*.xliff filtered by language, then
  // Tessan.<L>.xlf and Tessan.<L>.xliff unfiltered; later files win).
  void LoadLanguage(const std::string& language);
  // The same from an explicit base path (folder plus module name, no extension).
  void LoadLanguageFrom(const std::string& basePath, const std::string& language);
  void Clear();

  // The translation of a UTF-8 text, or the text itself.
  std::string Translate(std::string_view text) const;
  // The same for one of the driver's own texts in code page 1251.
  std::string TranslateCp1251(std::string_view text) const;
  // Formats the translated template; the key is the template itself. A
  // translation whose placeholders do not fit the arguments is not used for
  // formatting: the result is the untranslated text, a blank and the
  // translated template.
  std::string FormatTranslated(const char* tmpl, ...) const TESSAN_PRINTF(2, 3);
  std::string FormatTranslatedV(const char* tmpl, va_list args) const;

  int Charset() const;
  int CodePage() const;
  // A UTF-8 text converted to the catalogue's code page, for the host.
  std::string ToHostEncoding(std::string_view utf8) const;
  size_t Size() const;

 private:
  void ClearLocked();
  void LoadFileLocked(const std::string& path, const std::string* language);
  void SetCharsetLocked(int charset);

  // Keys are folded to lower case so that lookups ignore letter case.
  std::map<std::string, std::string> entries_;
  int charset_ = kDefaultCharset;
  int codePage_ = kDefaultCodePage;
  // Loading replaces everything while other devices may be translating.
  mutable std::shared_mutex lock_;
};

}  // namespace tessan
