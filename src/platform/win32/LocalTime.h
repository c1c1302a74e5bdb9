// A SYSTEMTIME as the date-time parts the driver encodes.
#pragma once

#include "base/DateTime.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

inline DateTimeParts PartsOf(const SYSTEMTIME& st) {
  DateTimeParts p;
  p.year = st.wYear;
  p.month = st.wMonth;
  p.day = st.wDay;
  p.hour = st.wHour;
  p.minute = st.wMinute;
  p.second = st.wSecond;
  p.millisecond = st.wMilliseconds;
  return p;
}

}  // namespace tessan::platform
