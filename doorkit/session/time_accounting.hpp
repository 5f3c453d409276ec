// Minutes used and left in this call, answered afresh from the clock each time.
#pragma once

#include <cstdint>

namespace doorkit {

// Whole minutes since the start time, 0-1439 (one turn of the day is allowed for).
int16_t MinutesUsed();
// timeLimit minus MinutesUsed; negative once the limit is passed.
int16_t MinutesLeft();

// The session clock: the time of day at start-up, in milliseconds since that midnight, carried
// forward on the monotonic clock. Without a step of the wall clock it reads what the time of
// day would (past midnight it goes on counting beyond 86400 s); with one it keeps its course.
int64_t SessionClockMs();
// The monotonic reading at which the session clock shows sessionMs.
int64_t MonotonicAtSessionClock(int64_t sessionMs);
// The session-clock milliseconds at which MinutesUsed next changes.
int64_t NextMinuteChangeMs();

// Takes the start time now: startTime, startMillisecond and startMonotonicMs together.
void StartSessionClock();

}  // namespace doorkit
