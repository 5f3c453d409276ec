// The clock: time of day, the monotonic clock with its 18.2 Hz tick count and sleeps to a
// deadline, and the one read of the system's monotonic clock.
#pragma once

#include <time.h>

#include <cstdint>
#include <functional>

namespace platform {

struct TimeOfDay {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredth = 0;
};

// One reading of the wall clock. The hundredth of its second is known at once; its time of day
// needs the time zone, so a clock may leave it to later: then later() tells it, for this same
// reading, whenever it is first asked for.
struct WallReading {
  TimeOfDay timeOfDay;  // all of it when later is empty, else only the hundredth
  std::function<TimeOfDay()> later;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day.
  virtual TimeOfDay Now() = 0;
  // The wall clock now, its time of day told at once unless the clock does better.
  virtual WallReading ReadWall() { return {Now(), nullptr}; }
  // Milliseconds on the monotonic clock since some fixed point.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps until the monotonic clock reaches the deadline, and nothing else; returns at once when
  // it has passed. The door's own delays go through its wait loop, which shows the screens first.
  virtual void SleepUntil(int64_t deadlineMs) = 0;

  // The PC's 16-bit tick count at about 18.2 Hz, derived from the monotonic clock.
  uint16_t Ticks() { return static_cast<uint16_t>(MonotonicMs() * 182 / 10000); }
};

// Milliseconds on the system's monotonic clock (CLOCK_MONOTONIC, which std::chrono::steady_clock
// reads too): the one place it is read. Whatever tests run on the fake platform asks the run's
// Clock instead, so that time there is the test's. Inline: the wait loop reads it every turn.
inline int64_t ReadMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform
