// T_Attr: one attribute of a bound element, with the typed converters the
// device operations read values through. Every failed conversion raises a
// TException whose message starts with the owner's element path, " - " and
// the attribute name, so the host learns exactly which value was wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/DateTime.h"

namespace tessan {

class T_Tag;
struct TEnumTexts;

class T_Attr {
 public:
  // value is the attribute text as UTF-8; isDefault marks a value that the
  // reader supplied because the document lacks the attribute.
  T_Attr(const T_Tag* owner, std::string name, std::string value, bool isDefault);

  const T_Tag* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  bool IsDefault() const { return isDefault_; }

  // Signed 64-bit integer: optional sign and decimal digits, or "$" (or
  // "0x") and hexadecimal digits; the whole value must be the number.
  int64_t AsInteger() const;
  // The first and the second ";"-separated field of a from;to pair.
  int64_t AsIntegerFrom() const;
  int64_t AsIntegerTo() const;

  // XML date-time yyyy-mm-ddThh:nn:ss[.fff].
  TDateTime AsDateTime() const;
  TDateTime AsDateTimeFrom() const;
  TDateTime AsDateTimeTo() const;

  const std::string& AsUTF8() const { return value_; }
  std::u16string AsWideString() const;
  // The value in a Windows code page (the device operations print in 1251).
  std::string AsString(int codePage) const;
  // The bytes the Base64 value stands for.
  std::string AsBase64() const;

  // Position in the document type or report type table; 0 ("Nothing") for
  // a text the table lacks.
  int32_t AsDocType() const;
  int32_t AsReportType() const;

  // Positions in the lists of DocumentTypes.h; a text outside the list raises
  // "... is wrong <list> value".
  int32_t AsRawEncoding() const;
  int32_t AsBarCodeTextPos() const;
  int32_t AsBarCodeType() const;
  int32_t AsQRcodeCorrLvl() const;
  int32_t AsQRcodeAlign() const;
  int32_t AsUnfPosition() const;

 private:
  std::string OwnerPath() const;
  int64_t IntegerOf(std::string_view text, std::string_view nameSuffix) const;
  TDateTime DateTimeOf(std::string_view text, std::string_view nameSuffix) const;
  int32_t EnumOf(const TEnumTexts& list) const;

  const T_Tag* owner_;
  std::string name_;
  std::string value_;
  bool isDefault_;
};

}  // namespace tessan
