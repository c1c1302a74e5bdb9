// A broken-down local time as the date-time parts the driver encodes; a
// leap second counts as the second before it.
#pragma once

#include <time.h>

#include "base/DateTime.h"

namespace tessan::platform {

inline DateTimeParts PartsOf(const tm& local, int millisecond = 0) {
  DateTimeParts p;
  p.year = local.tm_year + 1900;
  p.month = local.tm_mon + 1;
  p.day = local.tm_mday;
  p.hour = local.tm_hour;
  p.minute = local.tm_min;
  p.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  p.millisecond = millisecond;
  return p;
}

}  // namespace tessan::platform
