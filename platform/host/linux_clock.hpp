// The clock on Linux: local time of day, the monotonic clock, and sleeps to absolute deadlines.
#pragma once

#include "platform/system/clock.hpp"

namespace platform {

class LinuxClock final : public Clock {
 public:
  TimeOfDay Now() override;
  // The zone is read when the time of day is first asked for, not at the reading.
  WallReading ReadWall() override;
  int64_t MonotonicMs() override { return ReadMonotonicMs(); }
  // Restarts after signals: a sleep always lasts until its deadline.
  void SleepUntil(int64_t deadlineMs) override;
};

}  // namespace platform
