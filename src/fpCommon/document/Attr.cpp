/*
 * Implements T_Attr's converters. Each one reads value_, or one ";"-separated field of it for the
 * From/To pairs. On failure it throws a TException built from the owner's path, the attribute name
 * with any " from"/" to" suffix, the raw text and the reason. Enumerated attributes must match a
 * TEnumTexts list exactly. Document and report types fall back to 0 instead of throwing.
 */
#include "fpCommon/document/Attr.h"

#include "base/Encoding.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "fpCommon/document/Base64.h"
#include "fpCommon/document/DocumentTypes.h"
#include "fpCommon/document/Tag.h"
#include "platform/Charset.h"

namespace tessan {
namespace {

// The n-th ";"-separated field; empty when the value has fewer fields.
std::string_view Field(std::string_view value, size_t n) {
  // Example for "10;20": n = 0 gives "10" and n = 1 skips one ";" and gives "20". For "12", n = 1
  // finds no ";" and gives an empty field.
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t semi = value.find(';', start);
    if (semi == std::string_view::npos) return {};
    start = semi + 1;
  }
  const size_t end = value.find(';', start);
  return value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

T_Attr::T_Attr(const T_Tag* owner, std::string name, std::string value, bool isDefault)
    : owner_(owner), name_(std::move(name)), value_(std::move(value)), isDefault_(isDefault) {}

std::string T_Attr::OwnerPath() const {
  // An attribute with no owner gives an empty path, so its message starts with " - ".
  return owner_ ? owner_->Path() : std::string();
}

int64_t T_Attr::IntegerOf(std::string_view text, std::string_view nameSuffix) const {
  if (const auto v = ParseInt64(text)) return *v;
  // The suffix shows which half of a pair failed, e.g. `<path> - Sum to value "x" is not integer`.
  throw TException(Format("%s%s%s value \"%s\" is not integer", OwnerPath().c_str(), " - ",
                          (name_ + std::string(nameSuffix)).c_str(), std::string(text).c_str()));
}

TDateTime T_Attr::DateTimeOf(std::string_view text, std::string_view nameSuffix) const {
  std::string error;
  if (const auto v = ParseXmlDateTime(text, error)) return *v;
  throw TException(Format("%s%s%s value \"%s\" is not DateTime: %s", OwnerPath().c_str(), " - ",
                          (name_ + std::string(nameSuffix)).c_str(), std::string(text).c_str(),
                          error.c_str()));
}

int32_t T_Attr::EnumOf(const TEnumTexts& list) const {
  // Find returns -1 for any text not in the list, including a variant that differs only in letter
  // case.
  const int32_t i = list.Find(value_);
  if (i >= 0) return i;
  throw TException(Format("%s%s%s value \"%s\" is wrong %s value", OwnerPath().c_str(), " - ",
                          name_.c_str(), value_.c_str(), std::string(list.converterName).c_str()));
}

int64_t T_Attr::AsInteger() const {
  return IntegerOf(value_, "");
}
int64_t T_Attr::AsIntegerFrom() const {
  return IntegerOf(Field(value_, 0), " from");
}
int64_t T_Attr::AsIntegerTo() const {
  return IntegerOf(Field(value_, 1), " to");
}

TDateTime T_Attr::AsDateTime() const {
  return DateTimeOf(value_, "");
}
TDateTime T_Attr::AsDateTimeFrom() const {
  return DateTimeOf(Field(value_, 0), " from");
}
TDateTime T_Attr::AsDateTimeTo() const {
  return DateTimeOf(Field(value_, 1), " to");
}

std::u16string T_Attr::AsWideString() const {
  return Utf8ToUtf16(value_);
}

std::string T_Attr::AsString(int codePage) const {
  return platform::Utf8ToCodePage(value_, codePage);
}

std::string T_Attr::AsBase64() const {
  // Moves the decoded bytes out rather than copying them; nullopt means the text is not valid
  // Base64.
  if (auto bytes = Base64Decode(value_)) return std::move(*bytes);
  throw TException(Format("%s%s%s value \"%s\" is wrong %s value", OwnerPath().c_str(), " - ",
                          name_.c_str(), value_.c_str(), "Base64"));
}

int32_t T_Attr::AsDocType() const {
  // An unknown name gives kDocNothing instead of an error, so callers must read 0 as "not
  // recognised".
  return DocTypeFromName(value_);
}
int32_t T_Attr::AsReportType() const {
  return ReportTypeFromName(value_);
}

int32_t T_Attr::AsRawEncoding() const {
  return EnumOf(kRawEncodingTexts);
}
int32_t T_Attr::AsBarCodeTextPos() const {
  return EnumOf(kBarCodeTextPosTexts);
}
int32_t T_Attr::AsBarCodeType() const {
  return EnumOf(kBarCodeTypeTexts);
}
int32_t T_Attr::AsQRcodeCorrLvl() const {
  return EnumOf(kQRcodeCorrLvlTexts);
}
int32_t T_Attr::AsQRcodeAlign() const {
  return EnumOf(kQRcodeAlignTexts);
}
int32_t T_Attr::AsUnfPosition() const {
  return EnumOf(kUnfPositionTexts);
}

}  // namespace tessan
