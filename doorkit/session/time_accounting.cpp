// Time accounting on the monotonic clock, with the time of day's figures.
#include "doorkit/session/time_accounting.hpp"

#include "doorkit/session/door_session.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t StartSecondOfDay() {
  const StartTime& t = Session().startTime;
  return int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + int64_t{t.second};
}

int64_t StartSessionMs() {
  return StartSecondOfDay() * 1000 + Session().startMillisecond;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Whole seconds since the start time, within one day: as the time of day gives them, where a
// reading below the start means the day has turned.
int64_t ElapsedSeconds() {
  int64_t now = FloorDiv(SessionClockMs(), 1000) % kSecondsPerDay;
  if (now < 0) now += kSecondsPerDay;
  int64_t start = StartSecondOfDay();
  return now >= start ? now - start : now + kSecondsPerDay - start;
}

}  // namespace

int64_t SessionClockMs() {
  return StartSessionMs() + platform::Current().clock->MonotonicMs() - Session().startMonotonicMs;
}

int64_t MonotonicAtSessionClock(int64_t sessionMs) {
  return sessionMs - StartSessionMs() + Session().startMonotonicMs;
}

int64_t NextMinuteChangeMs() {
  int64_t second = FloorDiv(SessionClockMs(), 1000);
  return (second + 60 - ElapsedSeconds() % 60) * 1000;
}

int16_t MinutesUsed() {
  return static_cast<int16_t>(ElapsedSeconds() / 60);
}

int16_t MinutesLeft() {
  return static_cast<int16_t>(Session().timeLimit - MinutesUsed());
}

void StartSessionClock() {
  auto* clock = platform::Current().clock;
  DoorSession& s = Session();
  platform::TimeOfDay now = clock->Now();
  s.startMonotonicMs = clock->MonotonicMs();
  s.startTime = {now.hour, now.minute, now.second};
  s.startMillisecond = static_cast<int16_t>(now.hundredth * 10);
}

}  // namespace doorkit
