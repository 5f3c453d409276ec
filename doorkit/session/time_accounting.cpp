// Time accounting on the monotonic clock.
#include "doorkit/session/time_accounting.hpp"

#include "doorkit/session/door_session.hpp"
#include "platform/services.hpp"

namespace doorkit {

int16_t MinutesUsed() {
  int64_t elapsed = platform::Current().clock->MonotonicMs() - Session().startMonotonicMs;
  return static_cast<int16_t>((elapsed / 1000) % 86400 / 60);
}

int16_t MinutesLeft() { return static_cast<int16_t>(Session().timeLimit - MinutesUsed()); }

}  // namespace doorkit
