// Callers who never let the door's output through: one who stops reading while screens pile up,
// and one who holds the line with XOFF. The sysop's keys and a SIGTERM still end the call.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

// Far below the transmit budget of about two minutes, which a door that ignored the sysop while
// writing would wait out; the call ends in well under a second here.
constexpr double kPromptly = 10;

// A DOOR32.SYS call on an inherited socket, where the door keeps the XON/XOFF rule itself.
void StartSocketCall(DoorRig& rig) {
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, kDoorSocketFd, "Grace Hopper", 10, 0);
  rig.Start(
      {.sysopTerminal = true, .line = CallerLine::kSocket, .args = {"door.cfg", "--speaker=none"}});
}

size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class StalledCaller : public Scenario {
 protected:
  // At the main menu, the caller stops reading and asks for the menu again and again, far more
  // than the line's buffers hold.
  void CallerStopsReadingAndAsksForRedraws() {
    compareScreens = false;  // the caller's screen stops where the line filled
    StartCall("Ada Lovelace", 10, true,
              {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
    rig.callerReads = false;
    // One at a time: the menu drops keys typed ahead of a redraw.
    for (int i = 0; i < 300; ++i) {
      rig.CallerTypes("?");
      Settle(0.005);
    }
    Settle(0.5);
  }

  // The redraws the caller got: far fewer than asked for, since the door was stuck.
  void ExpectTheDoorWasStuck() {
    rig.callerReads = true;
    Settle(0.5);
    EXPECT_LT(Count(rig.callerBytes, "This Menu"), 200u);
  }
};

TEST_F(StalledCaller, StopsReadingMidScreenAndTheSysopsKeysStillAct) {
  CallerStopsReadingAndAsksForRedraws();
  // Home acts and the local screen shows it while the output waits for the line.
  rig.SysopPressesHome();
  EXPECT_TRUE(rig.WaitForSysop("[F9] Quit Door")) << rig.Describe();
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kPromptly), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  ExpectTheDoorWasStuck();
}

TEST_F(StalledCaller, StopsReadingMidScreenAndSigtermEndsTheRun) {
  CallerStopsReadingAndAsksForRedraws();
  rig.SendSignal(SIGTERM);
  EXPECT_EQ(rig.WaitForExit(kPromptly), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  ExpectTheDoorWasStuck();
}

// The caller asks for the menu and holds the line at once: the redraw waits, the door does not.
TEST_F(StalledCaller, XoffHoldsTheLineAndF9StillEndsTheCall) {
  compareScreens = false;
  StartCall("Ada Lovelace", 10, true,
            {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  Settle();
  size_t menus = Count(rig.callerBytes, "This Menu");
  rig.CallerTypes("?\x13");
  Settle(1);
  rig.SysopPressesHome();
  EXPECT_TRUE(rig.WaitForSysop("[F9] Quit Door")) << rig.Describe();
  EXPECT_EQ(Count(rig.callerBytes, "This Menu"), menus) << "held: the redraw has not gone out";
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kPromptly), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

// On a socket the door itself keeps the rule: XOFF holds, any other byte lets the output go.
TEST(StalledSocketCaller, XoffHoldsUntilAnotherByteAndF9EndsAHeldCall) {
  DoorRig rig;
  StartSocketCall(rig);
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.WaitUntil([] { return false; }, 0.3);
  size_t menus = Count(rig.callerBytes, "This Menu");
  rig.CallerTypes("?\x13");
  rig.WaitUntil([] { return false; }, 1);
  EXPECT_EQ(Count(rig.callerBytes, "This Menu"), menus) << "held: the redraw has not gone out";
  rig.SysopPressesHome();
  EXPECT_TRUE(rig.WaitForSysop("[F9] Quit Door")) << rig.Describe();
  rig.CallerTypes("x");  // releases the hold; the menu ignores the key
  EXPECT_TRUE(rig.WaitUntil([&] { return Count(rig.callerBytes, "This Menu") > menus; }))
      << rig.Describe();
  rig.CallerTypes("?\x13");
  rig.WaitUntil([] { return false; }, 0.5);
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kPromptly), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

// An XOFF at the title's animated prompt holds the frames at once, not at the end of a cycle.
TEST(StalledSocketCaller, XoffAtTheAnimatedPauseStopsTheFramesAtOnce) {
  DoorRig rig;
  StartSocketCall(rig);
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  rig.CallerTypes("\x13");
  // What the line held when the XOFF went out may still arrive; after that, nothing.
  rig.WaitUntil([] { return false; }, 0.3);
  const size_t held = rig.callerBytes.size();
  rig.WaitUntil([] { return false; }, 1.5);
  EXPECT_EQ(rig.callerBytes.size(), held) << rig.Describe();
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kPromptly), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
