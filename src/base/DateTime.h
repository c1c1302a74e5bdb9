// The driver's date-time value: days since 1899-12-30 as a double, the
// fraction being the time of day. All in-memory records use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessan {

using TDateTime = double;

inline constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as TDateTime
inline constexpr int64_t kMsPerDay = 86400000;

struct DateTimeParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);

// Whole days since 1899-12-30 for a valid civil date.
int64_t DaysFromCivil(int year, int month, int day);

// Builds a value from its parts; nullopt when a part is out of range.
std::optional<TDateTime> TryEncodeDateTime(const DateTimeParts& parts);
TDateTime EncodeDateTime(const DateTimeParts& parts);  // throws on invalid parts

// Splits a value into parts, rounded to the millisecond.
DateTimeParts DecodeDateTime(TDateTime value);

// Whole days and milliseconds since midnight, rounded to the millisecond.
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay);

// Renders with the patterns the driver's texts use: yyyy, yy, mm, dd, hh, nn,
// ss and zzz are replaced by the value's parts; every other character is copied.
std::string FormatDateTime(std::string_view pattern, TDateTime value);

// XML date-time form yyyy-mm-ddThh:nn:ss with an optional fraction of a
// second. A trailing zone designator (Z or +hh:mm) is accepted and ignored:
// the value is taken as it is written. On failure returns nullopt and sets
// error to a short reason ("empty" for an empty text).
std::optional<TDateTime> ParseXmlDateTime(std::string_view text, std::string& error);
std::string FormatXmlDateTime(TDateTime value);  // yyyy-mm-ddThh:nn:ss.zzz

// Seconds since 1970-01-01 00:00:00 (no time-zone shift), possibly negative.
int64_t ToUnixSeconds(TDateTime value);
TDateTime FromUnixSeconds(int64_t seconds);

}  // namespace tessan
