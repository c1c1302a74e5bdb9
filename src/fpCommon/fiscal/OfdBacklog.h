// Texts about fiscal documents the fiscal data operator (ОФД) has not yet
// received: the receipt checks the age of the oldest one and warns the
// operator or refuses to work. The texts go through the message catalogue,
// so a translation can replace them.
#pragma once

#include <cstdint>
#include <string>

namespace tessan {

class TDict;

// The source texts (catalogue keys).
inline constexpr const char* kBacklogCaption = "Состояние связи с ОФД";
inline constexpr const char* kBacklogWarningFormat =
    "Есть чеки не отправленные в ОФД  (%d чек за %s)";
inline constexpr const char* kBacklogErrorFormat =
    "Слишком долго не отправлены чеки в ОФД (%d чек за %s)";

// An age in whole seconds: "hh:nn:ss" below one day, else "<d> сут. hh:nn:ss".
std::string FormatBacklogAge(int64_t seconds);

// The texts, translated through dict when one is given (the device passes
// the process-wide catalogue), else the source texts.
std::string BacklogCaption(const TDict* dict = nullptr);
std::string BacklogWarning(int count, int64_t ageSeconds, const TDict* dict = nullptr);
std::string BacklogError(int count, int64_t ageSeconds, const TDict* dict = nullptr);

}  // namespace tessan
