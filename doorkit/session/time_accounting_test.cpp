// Minutes used and left: the time of day's figures, kept on the monotonic clock.
#include "doorkit/session/time_accounting.hpp"

#include <gtest/gtest.h>

#include "doorkit/session/door_session.hpp"
#include "platform/services/services.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

class TimeAccountingTest : public test_support::DoorTest {
 protected:
  // The door starts at the time of day plus ms milliseconds of that second.
  void StartAt(int hour, int minute, int second, int ms = 0) {
    fake.Advance((1000 - fake.MonotonicMs() % 1000) % 1000 + ms);
    fake.SetTimeOfDay(hour, minute, second);
    StartSessionClock();
  }
};

TEST_F(TimeAccountingTest, MinutesUsedAtTheEdges) {
  struct Case {
    int hour, minute, second;
    int64_t afterMs;
    int16_t used;
  } cases[] = {
      {12, 0, 0, 0, 0},
      {12, 0, 0, 999, 0},
      {12, 0, 0, 119'000, 1},
      {12, 0, 0, 120'000, 2},
      {23, 59, 30, 59'000, 0},
      {23, 59, 30, 60'000, 1},  // across midnight
      {0, 0, 0, 86'399'000, 1439},
      {8, 0, 0, 86'400'000, 0},  // one turn of the day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.hour << ":" << c.minute << ":" << c.second << " +" << c.afterMs);
    StartAt(c.hour, c.minute, c.second);
    fake.Advance(c.afterMs);
    EXPECT_EQ(MinutesUsed(), c.used);
    EXPECT_EQ(MinutesLeft(), Session().timeLimit - c.used);
  }
}

// Without a clock step the figures are those of the time of day, second by second, whatever
// fraction of a second the start fell on.
TEST_F(TimeAccountingTest, FollowsTheTimeOfDayRuleExactly) {
  StartAt(23, 58, 47, 370);
  auto start = fake.Now();
  int startSecond = start.hour * 3600 + start.minute * 60 + start.second;
  for (int step = 0; step < 20'000; ++step) {
    auto now = fake.Now();
    int nowSecond = now.hour * 3600 + now.minute * 60 + now.second;
    int elapsed =
        nowSecond >= startSecond ? nowSecond - startSecond : nowSecond + 86400 - startSecond;
    ASSERT_EQ(MinutesUsed(), elapsed / 60) << "at " << fake.MonotonicMs() << " ms";
    fake.Advance(10);
  }
}

TEST_F(TimeAccountingTest, AStepOfTheWallClockChangesNothing) {
  for (int step : {-1, -3600, 3600, 7200}) {
    SCOPED_TRACE(step);
    StartAt(12, 0, 0);
    fake.Advance(90'000);
    fake.StepWallClock(step);
    EXPECT_EQ(MinutesUsed(), 1);
    fake.Advance(30'000);
    EXPECT_EQ(MinutesUsed(), 2);
  }
}

TEST_F(TimeAccountingTest, MinutesLeftGoesNegativeAndNeverExceedsTheLimit) {
  StartAt(12, 0, 0);
  Session().timeLimit = 3;
  EXPECT_EQ(MinutesLeft(), 3);
  fake.Advance(59'999);
  EXPECT_EQ(MinutesLeft(), 3);
  Session().timeLimit = -7;
  fake.Advance(61'000);
  EXPECT_EQ(MinutesLeft(), -9);
}

TEST_F(TimeAccountingTest, NextMinuteChangeIsWhereMinutesUsedGoesUp) {
  StartAt(23, 59, 30, 500);
  fake.Advance(10'000);
  int16_t before = MinutesUsed();
  int64_t change = MonotonicAtSessionClock(NextMinuteChangeMs());
  fake.Advance(change - fake.MonotonicMs() - 1);
  EXPECT_EQ(MinutesUsed(), before);
  fake.Advance(1);
  EXPECT_EQ(MinutesUsed(), before + 1);
}

// A clock like the Linux one, that works out a reading's time of day (the time zone) only when
// asked: the minutes and the watchdog's figures never ask, the start time of day asks once.
TEST_F(TimeAccountingTest, TheStartTimeOfDayIsWorkedOutOnlyWhenAskedFor) {
  struct DeferringClock final : platform::Clock {
    explicit DeferringClock(platform::Clock& clock) : under(clock) {}
    platform::TimeOfDay Now() override { return under.Now(); }
    platform::WallReading ReadWall() override {
      platform::TimeOfDay t = under.Now();
      platform::WallReading reading;
      reading.timeOfDay.hundredth = t.hundredth;
      reading.later = [this, t] {
        ++workedOut;
        return t;
      };
      return reading;
    }
    int64_t MonotonicMs() override { return under.MonotonicMs(); }
    void SleepUntil(int64_t deadlineMs) override { under.SleepUntil(deadlineMs); }
    platform::Clock& under;
    int workedOut = 0;
  };
  DeferringClock clock(*platform::Current().clock);
  platform::Clock* before = platform::Current().clock;
  platform::Current().clock = &clock;
  fake.Advance((1000 - fake.MonotonicMs() % 1000) % 1000 + 370);
  fake.SetTimeOfDay(23, 59, 50);
  StartSessionClock();
  EXPECT_EQ(Session().startMillisecond, 370);
  fake.Advance(69'630);
  EXPECT_EQ(MinutesUsed(), 1);
  EXPECT_EQ(MonotonicAtSessionClock(NextMinuteChangeMs()), fake.MonotonicMs() + 50'000);
  EXPECT_EQ(clock.workedOut, 0);
  EXPECT_EQ(StartTimeOfDay(), (StartTime{23, 59, 50}));
  EXPECT_EQ(StartTimeOfDay(), (StartTime{23, 59, 50}));
  EXPECT_EQ(clock.workedOut, 1);
  platform::Current().clock = before;
}

}  // namespace
}  // namespace doorkit
