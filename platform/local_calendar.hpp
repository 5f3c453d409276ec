// The wall clock as a calendar: local date and time with the offset from UTC, for log lines, and
// seconds since the epoch, for comparing logged times with now.
#pragma once

#include <cstdint>

namespace platform {

struct CalendarTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetSeconds = 0;  // east of Greenwich is positive
  bool operator==(const CalendarTime&) const = default;
};

// Now, in local time (the TZ environment variable and the system's zone).
CalendarTime LocalCalendarNow();
int64_t EpochSecondsNow();

}  // namespace platform
