// Time accounting on the monotonic clock, with the time of day's figures.
#include "doorkit/session/time_accounting.hpp"

#include <functional>
#include <utility>

#include "doorkit/session/door_session.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// The start's time of day, where the clock leaves it to be worked out when first asked for (made
// at the first use, so that nothing of it runs before main).
std::function<platform::TimeOfDay()>& StartTimeLater() {
  static std::function<platform::TimeOfDay()> later;
  return later;
}

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Whole seconds since the start time, within one day: what the time of day's seconds give, as
// they turn where the wall clock's second does. Only the start's place in its second matters,
// so the hour and minute (and with them the time zone) are not needed.
int64_t ElapsedSeconds(int64_t sessionMs) {
  int64_t elapsed = FloorDiv(sessionMs, 1000) % kSecondsPerDay;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

}  // namespace

int64_t SessionClockMs() {
  return SessionClockAt(platform::Current().clock->MonotonicMs());
}

int64_t NextMinuteChangeAt(int64_t sessionMs) {
  int64_t second = FloorDiv(sessionMs, 1000);
  return (second + 60 - ElapsedSeconds(sessionMs) % 60) * 1000;
}

int64_t NextMinuteChangeMs() {
  return NextMinuteChangeAt(SessionClockMs());
}

int16_t MinutesUsedAt(int64_t sessionMs) {
  return static_cast<int16_t>(ElapsedSeconds(sessionMs) / 60);
}

int16_t MinutesUsed() {
  return MinutesUsedAt(SessionClockMs());
}

int16_t MinutesLeftAt(int64_t sessionMs) {
  return static_cast<int16_t>(Session().timeLimit - ElapsedSeconds(sessionMs) / 60);
}

int16_t MinutesLeft() {
  return MinutesLeftAt(SessionClockMs());
}

const StartTime& StartTimeOfDay() {
  DoorSession& s = Session();
  std::function<platform::TimeOfDay()>& later = StartTimeLater();
  if (later) {
    const platform::TimeOfDay t = later();
    later = nullptr;
    s.startTime = {t.hour, t.minute, t.second};
  }
  return s.startTime;
}

void StartSessionClock() {
  auto* clock = platform::Current().clock;
  DoorSession& s = Session();
  platform::WallReading now = clock->ReadWall();
  s.startMonotonicMs = clock->MonotonicMs();
  s.startMillisecond = static_cast<int16_t>(now.timeOfDay.hundredth * 10);
  const platform::TimeOfDay& t = now.timeOfDay;
  s.startTime = now.later ? StartTime{} : StartTime{t.hour, t.minute, t.second};
  StartTimeLater() = std::move(now.later);
}

}  // namespace doorkit
