// Time of day, the monotonic clock with its 18.2 Hz tick count, delays, and the one blocking wait
// for input that every key wait in the door is built on.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct TimeOfDay {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredth = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day.
  virtual TimeOfDay Now() = 0;
  // Milliseconds on the monotonic clock since some fixed point.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps until the monotonic clock reaches the deadline; returns at once when it has passed.
  virtual void SleepUntil(int64_t deadlineMs) = 0;
  // Blocks until a local key or a byte from the caller's line may be waiting, or until the
  // deadline (no deadline: until input). May return early; callers test and wait again.
  virtual void WaitForInput(std::optional<int64_t> deadlineMs) = 0;
  // Blocks until a byte from the caller's line may be waiting, the line goes, a signal comes, or
  // the deadline; local keys do not end it, so a wait that leaves them for later never spins on
  // them. May return early. A clock that cannot watch the line sleeps to the deadline.
  virtual void WaitForLine(int64_t deadlineMs) { SleepUntil(deadlineMs); }

  // The PC's 16-bit tick count at about 18.2 Hz, derived from the monotonic clock.
  uint16_t Ticks() { return static_cast<uint16_t>(MonotonicMs() * 182 / 10000); }
  // Delay in ms, to an absolute deadline so that repeated delays do not drift.
  void Delay(uint16_t ms) {
    if (ms != 0) SleepUntil(MonotonicMs() + ms);
  }
};

}  // namespace platform
