// The Linux clock: the time of day.
#include "platform/host/linux_clock.hpp"

#include <gtest/gtest.h>
#include <time.h>

namespace platform {
namespace {

// Compares the clock's time of day with localtime_r, and a wall reading's deferred time with a
// Now() taken after it, in differences modulo 86400 so that 23:59:59 followed by 00:00:01 counts
// as 2 seconds.
TEST(LinuxClock, NowIsTheLocalTimeOfDay) {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  TimeOfDay now = LinuxClock().Now();
  int expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  int got = now.hour * 3600 + now.minute * 60 + now.second;
  EXPECT_LE((got - expected + 86400) % 86400, 2);
  EXPECT_LT(now.hundredth, 100);
}

TEST(LinuxClock, AReadingTellsItsTimeOfDayWhenAsked) {
  LinuxClock clock;
  WallReading reading = clock.ReadWall();
  ASSERT_TRUE(reading.later);
  TimeOfDay now = clock.Now();
  TimeOfDay then = reading.later();
  int got = then.hour * 3600 + then.minute * 60 + then.second;
  int expected = now.hour * 3600 + now.minute * 60 + now.second;
  // A time later than now would wrap round: one second later gives 86399 and fails the bound.
  EXPECT_LE((expected - got + 86400) % 86400, 2) << "the reading's own time, not a later one";
  EXPECT_EQ(then.hundredth, reading.timeOfDay.hundredth);
}

}  // namespace
}  // namespace platform
