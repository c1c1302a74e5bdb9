/*
 * Converts between TDateTime values (whole days since 1899-12-30, with the time of day in the
 * fraction) and calendar parts, pattern text, XML date-time text and Unix seconds. Helpers in the
 * anonymous namespace do proleptic Gregorian day arithmetic counted from 1970-01-01, and the
 * public functions shift that count by kUnixEpochDays. Encoding checks the parts first, then adds
 * the milliseconds to the whole days. Decoding first goes through SplitDateTime, which rounds to
 * the millisecond, and then does the civil conversion. The XML parser reads a date, an optional
 * time and an optional zone with cursor helpers that move pos only past what they accept, then
 * encodes through the same checked path.
 */
#include "base/DateTime.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tessan {
namespace {

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12 because it indexes kDays; IsValidDate tests the month before it
  // calls this. Example: 2024-02 gives 29, and 1900-02 gives 28 because 1900 divides by 100 but
  // not by 400.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
void CivilFromUnixDays(int64_t z, int& y, int& m, int& d) {
  // Adding 719468 counts days from 0000-03-01, so each computed year starts in March and its leap
  // day comes last. An era is a 400-year block of 146097 days, and the adjusted division floors
  // negative day counts into the era before.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year yy, so their civil year is one more.
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

int64_t UnixDaysFromCivil(int y, int m, int d) {
  // Treats January and February as the last months of the previous year, mirroring
  // CivilFromUnixDays; 1970-01-01 gives 0.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly count decimal digits. On failure pos is unchanged, but value may hold a partial
// number.
bool ReadDigits(std::string_view s, size_t& pos, int count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// The parts of an XML date and time, each read from pos on. Each returns
// nullptr, or what is wrong.

// yyyy-mm-dd
const char* ReadXmlDate(std::string_view s, size_t& pos, DateTimeParts& p) {
  if (!ReadDigits(s, pos, 4, p.year) || !Expect(s, pos, '-') || !ReadDigits(s, pos, 2, p.month) ||
      !Expect(s, pos, '-') || !ReadDigits(s, pos, 2, p.day)) {
    return "invalid date";
  }
  return nullptr;
}

// Digits after the decimal sign; the first three count.
const char* ReadXmlFraction(std::string_view s, size_t& pos, int& millisecond) {
  int digits = 0;
  int fraction = 0;
  // Digits past the third are consumed but ignored, so the value is truncated rather than rounded:
  // "12345" gives 123, and "5" is padded to 500.
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    if (digits < 3) fraction = fraction * 10 + (s[pos] - '0');
    ++digits;
    ++pos;
  }
  if (digits == 0) return "invalid fraction of a second";
  for (int d = digits; d < 3; ++d)
    fraction *= 10;
  millisecond = fraction;
  return nullptr;
}

// hh:mm, then :ss and a fraction when there are.
const char* ReadXmlTime(std::string_view s, size_t& pos, DateTimeParts& p) {
  if (!ReadDigits(s, pos, 2, p.hour) || !Expect(s, pos, ':') || !ReadDigits(s, pos, 2, p.minute)) {
    return "invalid time";
  }
  // Seconds are optional. Without a ':' the time ends at hh:mm, and second and millisecond keep
  // their default of 0.
  if (pos >= s.size() || s[pos] != ':') return nullptr;
  ++pos;
  if (!ReadDigits(s, pos, 2, p.second)) return "invalid seconds";
  // Either '.' or ',' is accepted as the decimal sign.
  if (pos >= s.size() || (s[pos] != '.' && s[pos] != ',')) return nullptr;
  ++pos;
  return ReadXmlFraction(s, pos, p.millisecond);
}

// "Z" or an offset +hh:mm / -hh:mm, and nothing after it.
bool IsZoneDesignator(std::string_view zone) {
  if (zone == "Z") return true;
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return false;
  size_t pos = 1;
  int hours = 0;
  int minutes = 0;
  // The hours and minutes only have to be two digits each; their values are not range-checked and
  // do not change the result.
  return ReadDigits(zone, pos, 2, hours) && Expect(zone, pos, ':') &&
         ReadDigits(zone, pos, 2, minutes) && pos == zone.size();
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // Only years 1 to 9999 pass, so on this path DaysFromCivil never sees year 0 or a negative year.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  // A second of 60 is refused.
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

int64_t DaysFromCivil(int year, int month, int day) {
  return UnixDaysFromCivil(year, month, day) + static_cast<int64_t>(kUnixEpochDays);
}

std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& p) {
  if (!IsValidDate(p.year, p.month, p.day) ||
      !IsValidTime(p.hour, p.minute, p.second, p.millisecond)) {
    return std::nullopt;
  }
  const double days = static_cast<double>(DaysFromCivil(p.year, p.month, p.day));
  // Example: 1899-12-29 06:00 gives days -1 and ms 21600000 and encodes as -1.25, not -0.75;
  // 1899-12-30 12:00 gives 0.5.
  const double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
  // Before 1899-12-30 the fraction counts away from zero, as in the classic encoding.
  return days >= 0 ? days + ms / kMsPerDay : days - ms / kMsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& parts) {
  const auto v = TryEncodeDateTime(parts);
  if (!v) throw std::invalid_argument("invalid date or time");
  return *v;
}

void SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) {
  // NaN or infinity is treated as 0, that is, 1899-12-30 00:00.
  if (!std::isfinite(value)) value = 0;
  const double whole = std::trunc(value);
  // The fraction is taken as a magnitude, so a negative value decodes to the time of day it was
  // encoded with: -1.25 gives days -1 and 21600000 ms.
  auto ms = static_cast<int64_t>(std::llround(std::fabs(value - whole) * kMsPerDay));
  days = static_cast<int64_t>(whole);
  // Rounding can reach a full day; for example, 0.9999999999 rounds to 86400000 ms. That day is
  // carried into days, away from zero, so msOfDay stays below kMsPerDay.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value >= 0 ? 1 : -1;
  }
  msOfDay = ms;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  int64_t days = 0;
  int64_t ms = 0;
  SplitDateTime(value, days, ms);
  DateTimeParts p;
  CivilFromUnixDays(days - static_cast<int64_t>(kUnixEpochDays), p.year, p.month, p.day);
  // SplitDateTime keeps ms below one day, so the hour is 0 to 23.
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  std::string out;
  char buf[16];
  size_t i = 0;
  auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
  // At each position the tokens are tried in this order, so "yyyy" wins over "yy" and a lone 'y'
  // is copied. "mm" is always the month, because minutes are "nn". Example: "dd.mm.yy" for
  // 2024-03-05 gives "05.03.24".
  while (i < pattern.size()) {
    if (starts("yyyy")) {
      std::snprintf(buf, sizeof buf, "%04d", p.year);
      i += 4;
    } else if (starts("yy")) {
      std::snprintf(buf, sizeof buf, "%02d", p.year % 100);
      i += 2;
    } else if (starts("mm")) {
      std::snprintf(buf, sizeof buf, "%02d", p.month);
      i += 2;
    } else if (starts("dd")) {
      std::snprintf(buf, sizeof buf, "%02d", p.day);
      i += 2;
    } else if (starts("hh")) {
      std::snprintf(buf, sizeof buf, "%02d", p.hour);
      i += 2;
    } else if (starts("nn")) {
      std::snprintf(buf, sizeof buf, "%02d", p.minute);
      i += 2;
    } else if (starts("ss")) {
      std::snprintf(buf, sizeof buf, "%02d", p.second);
      i += 2;
    } else if (starts("zzz")) {
      std::snprintf(buf, sizeof buf, "%03d", p.millisecond);
      i += 3;
    } else {
      out += pattern[i++];
      continue;
    }
    out += buf;
  }
  return out;
}

std::optional<TDateTime> ParseXmlDateTime(std::string_view s, std::string& error) {
  // Leading and trailing bytes up to the blank, control characters included, are stripped before
  // parsing.
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  if (s.empty()) {
    error = "empty";
    return std::nullopt;
  }
  DateTimeParts p;
  size_t pos = 0;
  const char* failure = ReadXmlDate(s, pos, p);
  // The time is optional, so a date alone encodes midnight; 'T' and 't' both separate the date
  // from the time.
  if (failure == nullptr && pos < s.size() && (s[pos] == 'T' || s[pos] == 't')) {
    ++pos;
    failure = ReadXmlTime(s, pos, p);
  }
  // A zone designator is accepted and ignored.
  if (failure == nullptr && pos < s.size() && !IsZoneDesignator(s.substr(pos))) {
    failure = "unexpected characters after the date and time";
  }
  if (failure != nullptr) {
    error = failure;
    return std::nullopt;
  }
  // Text that reads correctly may still be out of range here, for example 2023-02-29 or hour 24.
  const auto value = TryEncodeDateTime(p);
  if (!value) {
    error = "date or time out of range";
    return std::nullopt;
  }
  return value;
}

std::string FormatXmlDateTime(TDateTime value) {
  // The 'T' is not a token, so it is copied as it stands.
  return FormatDateTime("yyyy-mm-ddThh:nn:ss.zzz", value);
}

int64_t ToUnixSeconds(TDateTime value) {
  int64_t days = 0;
  int64_t ms = 0;
  SplitDateTime(value, days, ms);
  const int64_t sign = value < 0 ? -1 : 1;
  // Example: 25570.5 gives days 25570 and 43200000 ms, so (25570 - 25569) * 86400 + 43200 =
  // 129600; milliseconds are truncated.
  return (days - static_cast<int64_t>(kUnixEpochDays)) * 86400 + sign * (ms / 1000);
}

TDateTime FromUnixSeconds(int64_t seconds) {
  // Example: 129600 seconds gives 25569 + 1.5 = 25570.5.
  return kUnixEpochDays + static_cast<double>(seconds) / 86400.0;
}

}  // namespace tessan
