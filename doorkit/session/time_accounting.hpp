// Minutes used and left in this call, answered afresh from the clock each time.
#pragma once

#include <cstdint>

#include "doorkit/session/door_session.hpp"

namespace doorkit {

// Whole minutes since the start time, 0-1439 (one turn of the day is allowed for).
int16_t MinutesUsed();
// The same at a session-clock reading the caller already has.
int16_t MinutesUsedAt(int64_t sessionMs);
// timeLimit minus MinutesUsed; negative once the limit is passed.
int16_t MinutesLeft();
// The same at a session-clock reading the caller already has.
int16_t MinutesLeftAt(int64_t sessionMs);

// The session clock: milliseconds since the start of the wall clock's second in which the call
// started, carried forward on the monotonic clock. Its seconds turn where the time of day's do
// without a step of the wall clock; with one it keeps its course.
int64_t SessionClockMs();
// The session clock at a monotonic reading the caller already has.
inline int64_t SessionClockAt(int64_t monotonicMs) {
  const DoorSession& s = Session();
  return s.startMillisecond + monotonicMs - s.startMonotonicMs;
}
// The monotonic reading at which the session clock shows sessionMs.
inline int64_t MonotonicAtSessionClock(int64_t sessionMs) {
  return sessionMs - Session().startMillisecond + Session().startMonotonicMs;
}
// The session-clock milliseconds at which MinutesUsed next changes.
int64_t NextMinuteChangeMs();
int64_t NextMinuteChangeAt(int64_t sessionMs);

// Takes the start time now: startTime, startMillisecond and startMonotonicMs together. Where
// the clock tells the time of day only when asked (it needs the time zone), startTime is filled
// by the first StartTimeOfDay.
void StartSessionClock();
// The time of day the call started at.
const StartTime& StartTimeOfDay();

}  // namespace doorkit
