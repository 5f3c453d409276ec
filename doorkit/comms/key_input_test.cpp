// The key wait and its watchdog on the fake clock: idle periods, the time limit, the carrier,
// hot keys, signals; and the number reader, the timed read and the ANSI query.
#include "doorkit/comms/key_input.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/system/wakeup.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

constexpr const char* kCarrierLost = "Loss of Carrier Detected!  Returning to BBS!";
constexpr const char* kKeyboardExpired = "Keyboard input time has expired!";
constexpr const char* kTimeExpired = "Sorry, your time has expired!";
// What an ANSI caller receives when the watchdog ends the call.
std::string EndingSent(const std::string& message) {
  return "\x1b[23;1H\x1b[0;1;33;40m\x1b[0;37;40m\r\n\x1b[0;1;33;40m" + message +
         "\x1b[0;37;40m\r\n\x1b[0;1;33;40m";
}

// The moment of the n-th change of the 18.2 Hz tick count after startMs.
int64_t AfterTickChanges(int64_t startMs, int n) {
  int64_t tick = startMs * 182 / 10000 + n;
  return (tick * 10000 + 181) / 182;
}

class KeyInputTest : public test_support::DoorTest {
 protected:
  // The "Time On" figure of the status line, as drawn last.
  std::string TimeOnShown() const { return Row(24).substr(76, 3); }

  // Records the "Time On" figure at the given moments of the wait.
  void SnapshotTimeOnAt(std::initializer_list<int64_t> moments) {
    for (int64_t at : moments) fake.At(at, [this, at] { timeOnAt[at] = TimeOnShown(); });
  }

  // Signals set flags for the whole process, so each case runs in a child of its own.
  void ExpectSignalEndsTheWait(int signal, bool remote, bool ends);

  std::map<int64_t, std::string> timeOnAt;
  std::string snapshot;
};

TEST_F(KeyInputTest, ThreeIdlePeriodsEndTheCallAfterARedrawAtEach) {
  StartRemote(2400);
  SnapshotTimeOnAt({60'500, 61'500, 122'500, 183'500});
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  // Periods end at 61 s, 122 s and 183 s; the minute change at 60 s alone redraws nothing.
  EXPECT_EQ(timeOnAt[60'500], "  0");
  EXPECT_EQ(timeOnAt[61'500], "  1");
  EXPECT_EQ(timeOnAt[122'500], "  2");
  EXPECT_EQ(timeOnAt[183'500], "  3");
  EXPECT_EQ(fake.MonotonicMs(), 184'000);  // the message stays for a second
  EXPECT_EQ(lastEndCause, RunEndCause::kIdle);
  EXPECT_EQ(Sent(), EndingSent(kKeyboardExpired));
  EXPECT_EQ(RowTrimmed(22), kKeyboardExpired);
  EXPECT_EQ(fake.console.AttrAt(1, 22), 0x0E);
}

TEST_F(KeyInputTest, IdlePeriodsCountWholeSecondsOfTheTimeOfDay) {
  // Started half-way through a second, the first period ends 60.5 s later.
  fake.Advance(500);
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 500 + 60'500 + 2 * 61'000 + 1000);
}

TEST_F(KeyInputTest, AKeyAfterTwoPeriodsGivesTheNextWaitAFreshCount) {
  StartRemote(2400);
  fake.At(130'000, [this] { line->Receive("a"); });
  EXPECT_EQ(DoorGetKey(), 'a');
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 130'000 + 3 * 61'000 + 1000);
  EXPECT_NE(Sent().find(kKeyboardExpired), std::string::npos);
}

TEST_F(KeyInputTest, AHotKeyRestartsTheIdleCount) {
  fake.PressExtended(platform::scan::kF1, 100'000);
  fake.TypeLocal("z", 150'000);
  EXPECT_EQ(DoorGetKey(), 'z');  // F1 is swallowed, not passed on
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 150'000 + 3 * 61'000 + 1000);
}

TEST_F(KeyInputTest, TimeUsedUpEndsTheCallAtTheFirstPoll) {
  StartRemote(2400);
  Session().timeLimit = 0;
  line->Receive("typed ahead");
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 1000);
  EXPECT_EQ(Sent(), EndingSent(kTimeExpired));
  EXPECT_EQ(lastEndCause, RunEndCause::kTimeUsedUp);
}

TEST_F(KeyInputTest, TimeRunningOutDuringAWaitEndsItOnTheMinute) {
  Session().timeLimit = 2;
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 120'000 + 1000);
  EXPECT_EQ(RowTrimmed(22), kTimeExpired);
}

TEST_F(KeyInputTest, F6BelowOneMinuteLeftEndsTheCallAtOnce) {
  Session().timeLimit = 3;
  fake.PressExtended(platform::scan::kF6);
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(Session().timeLimit, -2);
  EXPECT_EQ(Row(25).substr(65, 14), "Time Left : -2");
  EXPECT_EQ(RowTrimmed(22), kTimeExpired);
}

TEST_F(KeyInputTest, LostCarrierEndsTheCallWithoutAPause) {
  StartRemote(2400);
  line->carrier = false;  // the fake line takes nothing more
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 0);
  EXPECT_EQ(RowTrimmed(22), kCarrierLost);
  EXPECT_EQ(lastEndCause, RunEndCause::kCarrierLoss);
  EXPECT_EQ(fake.console.AttrAt(1, 22), 0x0E);
}

TEST_F(KeyInputTest, AHangUpDuringAWaitEndsTheCallWhenItShows) {
  StartRemote(2400);
  fake.At(4'000, [this] { line->Receive("a"); });
  fake.At(5'000, [this] { line->carrier = false; });
  EXPECT_EQ(DoorGetKey(), 'a');  // what the caller typed before hanging up still counts
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 5'000);
  EXPECT_EQ(RowTrimmed(22), kCarrierLost);
}

TEST_F(KeyInputTest, LocalCallHasNoCarrierTest) {
  fake.TypeLocal("q", 30'000);
  EXPECT_EQ(DoorGetKey(), 'q');
}

TEST_F(KeyInputTest, AStepOfTheWallClockChangesNoLimit) {
  for (int step : {-3600, -1, 3600, 7200}) {
    SCOPED_TRACE(step);
    int64_t start = fake.MonotonicMs();
    fake.At(start + 30'000, [this, step] { fake.StepWallClock(step); });
    EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
    EXPECT_EQ(fake.MonotonicMs() - start, 3 * 61'000 + 1000);
    EXPECT_EQ(RowTrimmed(22), kKeyboardExpired);
    Session().startMonotonicMs = fake.MonotonicMs();  // a fresh call for the next step
  }
}

TEST_F(KeyInputTest, LocalKeysComeBeforeTheCallersBytes) {
  StartRemote(2400);
  line->Receive("r");
  fake.TypeLocal("l");
  EXPECT_EQ(DoorGetKey(), 'l');
  EXPECT_EQ(DoorGetKey(), 'r');
}

TEST_F(KeyInputTest, F9EndsTheRunWithoutAMessage) {
  StartRemote(2400);
  fake.PressExtended(platform::scan::kF9);
  EXPECT_EQ(ExpectRunEnds([] { DoorGetKey(); }), 0);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(lastEndCause, RunEndCause::kSysopHangUp);
}

TEST_F(KeyInputTest, KeyWaitingLooksAtTheLineOnlyOnARemoteCall) {
  EXPECT_FALSE(DoorKeyWaiting());
  fake.TypeLocal("x");
  EXPECT_TRUE(DoorKeyWaiting());
  EXPECT_EQ(DoorGetKey(), 'x');
  StartRemote(2400);
  EXPECT_FALSE(DoorKeyWaiting());
  line->Receive("y");
  EXPECT_TRUE(DoorKeyWaiting());
  EXPECT_TRUE(DoorKeyWaiting());  // nothing consumed
}

void KeyInputTest::ExpectSignalEndsTheWait(int signal, bool remote, bool ends) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 3;
    try {
      platform::InstallSignalHandlers();
      if (remote) StartRemote(2400);
      raise(signal);
      fake.TypeLocal("k", 1'000);
      code = DoorGetKey() == 'k' ? 1 : 2;
    } catch (const RunEnded& end) {
      RunEndCause cause = signal == SIGTERM ? RunEndCause::kTerminated : RunEndCause::kHangUp;
      code = end.exitCode == 0 && end.cause == cause ? 0 : 4;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ends ? 0 : 1);
}

TEST_F(KeyInputTest, TerminateEndsAnyWaitAndHangupEndsALocalOne) {
  ExpectSignalEndsTheWait(SIGTERM, false, true);
  ExpectSignalEndsTheWait(SIGTERM, true, true);
  ExpectSignalEndsTheWait(SIGHUP, false, true);
  // On a remote call SIGHUP is the line's: the serial driver reports it as carrier loss.
  ExpectSignalEndsTheWait(SIGHUP, true, false);
}

TEST_F(KeyInputTest, ReadNumber) {
  struct Case {
    const char* keys;
    int16_t value;
    const char* echo;
  } cases[] = {
      {"12\b5\r", 15, "12\b5\r\n"}, {"12a\r", 0, "12a\r\n"},         {"\r", 0, "\r\n"},
      {"\b\r", 0, "\r\n"},          {"  -$1F\r", -31, "  -$1F\r\n"}, {"70000\r", 4464, "70000\r\n"},
  };
  StartRemote(2400);
  Session().ansiEnabled = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    line->Receive(c.keys);
    EXPECT_EQ(DoorReadNumber(), c.value);
    EXPECT_EQ(Sent(), c.echo);
  }
}

TEST_F(KeyInputTest, ReadNumberBackspaceErasesTheEchoLocally) {
  fake.TypeLocal("12\b");
  fake.TypeLocal("\r", 1);
  fake.At(1, [this] { snapshot = RowTrimmed(1); });
  EXPECT_EQ(DoorReadNumber(), 1);
  EXPECT_EQ(snapshot, "1");
}

TEST_F(KeyInputTest, RemoteReadTimedCountsEighteenTickChangesASecond) {
  StartRemote(2400);
  EXPECT_EQ(RemoteReadTimed(1), -1);
  EXPECT_EQ(fake.MonotonicMs(), 990);  // the 18th change of an 18.2 Hz count
  fake.At(fake.MonotonicMs() + 2'000, [this] { line->Receive("\xF0"); });
  EXPECT_EQ(RemoteReadTimed(5), 0xF0);
  EXPECT_EQ(fake.MonotonicMs(), 2'990);
}

TEST_F(KeyInputTest, RemoteReadTimedEndsTheRunSilentlyOnCarrierLoss) {
  StartRemote(2400);
  fake.At(400, [this] { line->carrier = false; });
  EXPECT_EQ(ExpectRunEnds([] { RemoteReadTimed(3); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 400);
  EXPECT_EQ(Sent(), "");
}

TEST_F(KeyInputTest, DetectAnsi) {
  const std::string query = "\x1b[6n\b \b\b \b\b \b\b \b";
  struct Case {
    int32_t baud;
    const char* answer;  // nullptr: no answer
    bool ansi;
    int tickChanges;  // after the answer, or after the query when there is none
  } cases[] = {
      {2400, nullptr, false, 54},
      {1200, nullptr, false, 108},
      {2400, "X[1;1R", false, 0},        // not ESC: no ANSI, and the rest is left
      {19200, "\x1b[12;40R", true, 18},  // the rest is read until a quiet second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    test_support::ResetDoorState();
    StartRemote(c.baud);
    line->Receive("stale");
    int64_t start = fake.MonotonicMs();
    if (c.answer) fake.At(start + 100, [this, &c] { line->Receive(c.answer); });
    EXPECT_EQ(DetectAnsi(), c.ansi);
    int64_t from = c.answer ? start + 100 : start;
    EXPECT_EQ(fake.MonotonicMs(), c.tickChanges ? AfterTickChanges(from, c.tickChanges) : from);
    EXPECT_EQ(Sent(), query);
    EXPECT_EQ(RxReady(), !c.ansi && c.answer != nullptr);
  }
}

TEST_F(KeyInputTest, DetectAnsiBlocksWithTheSysopsKeyPendingAndEndsItsDrain) {
  StartRemote(2400);
  fake.PressExtended(platform::scan::kF9);
  // A wait that a pending local key ends at once would spin here (the fake throws FakeHang).
  EXPECT_FALSE(DetectAnsi());
  EXPECT_EQ(fake.MonotonicMs(), AfterTickChanges(0, 54));
  EXPECT_TRUE(fake.KeyPressed()) << "the sysop's key waits for after the probe";

  // A caller who answers, then sends a byte every half second for five minutes.
  const int64_t answerAt = fake.MonotonicMs() + 100;
  fake.At(answerAt, [this] { line->Receive("\x1b[1;1R"); });
  for (int i = 1; i <= 600; ++i) fake.At(answerAt + 500 * i, [this] { line->Receive("x"); });
  EXPECT_TRUE(DetectAnsi());
  EXPECT_LE(fake.MonotonicMs() - answerAt, 3000);
}

TEST_F(KeyInputTest, DetectAnsiIsTrueLocallyAndItsQueryErasesFourCellsOnTheLocalScreen) {
  EXPECT_TRUE(DetectAnsi());
  EXPECT_EQ(fake.MonotonicMs(), 0);
  StartRemote(2400);
  fake.console.Write("ABCDEFGHI");
  EXPECT_FALSE(DetectAnsi());
  EXPECT_EQ(RowTrimmed(1), "ABCDE");
}

}  // namespace
}  // namespace doorkit
