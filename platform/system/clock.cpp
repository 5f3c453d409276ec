// The monotonic clock read with clock_gettime.
#include "platform/system/clock.hpp"

#include <time.h>

namespace platform {

int64_t ReadMonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace platform
