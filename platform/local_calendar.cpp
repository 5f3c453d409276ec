// The wall clock over time(2) and localtime_r.
#include "platform/local_calendar.hpp"

#include <time.h>

namespace platform {

CalendarTime LocalCalendarNow() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          static_cast<int>(local.tm_gmtoff)};
}

// Independent of the time zone, but a clock set back makes a later call return less.
int64_t EpochSecondsNow() {
  return static_cast<int64_t>(time(nullptr));
}

}  // namespace platform
