// The Linux clock: localtime_r, CLOCK_MONOTONIC, clock_nanosleep to absolute deadlines.
#include "platform/host/linux_clock.hpp"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Wall time is read from CLOCK_REALTIME and broken down to local time by one shared helper, while
// sleeps run on the monotonic clock, so setting the system time does not stretch or cut a delay.
TimeOfDay LocalTimeOfDay(const timespec& ts) {
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return TimeOfDay{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(std::min(local.tm_sec, 59)),  // no leap second on a PC
                   static_cast<uint16_t>(ts.tv_nsec / 10000000)};
}

}  // namespace

TimeOfDay LinuxClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return LocalTimeOfDay(ts);
}

WallReading LinuxClock::ReadWall() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  WallReading reading;
  reading.timeOfDay.hundredth = static_cast<uint16_t>(ts.tv_nsec / 10000000);
  // Holds its own copy of ts, so a later call still converts the instant whose hundredth was
  // stored above.
  reading.later = [ts] { return LocalTimeOfDay(ts); };
  return reading;
}

void LinuxClock::SleepUntil(int64_t deadlineMs) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadlineMs / 1000);
  // 12345 ms becomes 12 s and 345000000 ns.
  deadline.tv_nsec = static_cast<long>((deadlineMs % 1000) * 1000000);
  // The deadline is absolute, so a retry after a signal adds no time.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace platform
