// The sysop's side of a real run: the local screen on the sysop's terminal, keys typed there as
// an xterm sends them, and the terminal as it was once the door has ended.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/e2e/attach_console.hpp"
#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

void StartAnsiCall(DoorRig& rig) {
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, true);
  rig.Start(
      {.sysopTerminal = true, .line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}});
}

TEST(SysopTerminal, ShowsWhatTheCallerSeesAndTheStatusLine) {
  DoorRig rig;
  StartAnsiCall(rig);
  ASSERT_TRUE(rig.WaitForSysop("Ada Lovelace")) << rig.Describe();
  // Colours and glyphs reach both terminals alike, each in its own encoding (above the PAUSE
  // prompt, whose letters move on their own).
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.caller.ContainsAnyCase("PAUSE") && rig.FirstDifference(1, 19) == "";
  })) << rig.FirstDifference()
      << "\n"
      << rig.Describe();
  EXPECT_NE(rig.sysop.Row(25).find("Security Level: 10"), std::string::npos) << rig.Describe();

  rig.SysopPressesHome();
  ASSERT_TRUE(rig.WaitForSysop("[F6] Take 5 Minutes")) << rig.Describe();
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  // The last thing the terminal hears is its normal pen and the cursor shown again.
  EXPECT_TRUE(rig.sysopBytes.ends_with("\x1b[0m\x1b[?25h"))
      << rig.sysopBytes.substr(rig.sysopBytes.size() > 40 ? rig.sysopBytes.size() - 40 : 0);
}

TEST(SysopTerminal, TerminateSignalGivesTheTerminalBack) {
  DoorRig rig;
  StartAnsiCall(rig);
  ASSERT_TRUE(rig.WaitForSysop("Ada Lovelace")) << rig.Describe();
  rig.SendSignal(SIGTERM);
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_TRUE(rig.sysopBytes.ends_with("\x1b[0m\x1b[?25h"));
}

// A door started on the sysop's terminal with its standard error there too: a fatal error of the
// settings file shows once on the local screen, with no stray copy written over it.
TEST(SysopTerminal, ASettingsFileErrorShowsOnceWhenStandardErrorIsThisTerminal) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, true);
  std::filesystem::create_directory(rig.Dir() + "/PrlyBox.Dat");  // not a file the door can use
  rig.Start({.sysopTerminal = true,
             .line = CallerLine::kCom1,
             .args = {"door.cfg", "--speaker=none"},
             .standardError = StandardError::kSysopTerminal});
  EXPECT_GT(rig.WaitForExit(), 0) << rig.Describe();
  int copies = 0;
  for (int y = 1; y <= 25; ++y)
    copies += rig.sysop.Row(y).find("Runtime error") != std::string::npos;
  EXPECT_EQ(copies, 1) << rig.Describe();
  EXPECT_EQ(rig.sysopBytes.find("parleybox: Runtime error"), std::string::npos);
}

// Stopped as a shell's job, the door gives the sysop's terminal its modes back; continued, it
// takes the terminal again and draws the whole screen over whatever the shell wrote.
TEST(SysopTerminal, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, true);
  rig.Start(
      {.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}, .jobControl = true});
  ASSERT_TRUE(rig.WaitForSysop("Ada Lovelace")) << rig.Describe();
  ASSERT_TRUE(rig.sysopTerminalRaw());

  rig.SignalJob(SIGTSTP);
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.JobStopped(); })) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_TRUE(rig.WaitUntil([&] { return rig.sysopBytes.ends_with("\x1b[0m\x1b[?25h"); }, 2))
      << "its normal pen and the cursor shown, last";

  rig.sysop.Feed("\x1b[2J");  // the shell's prompt and whatever the sysop did meanwhile
  rig.SignalJob(SIGCONT);
  EXPECT_TRUE(rig.WaitUntil([&] { return rig.sysop.Contains("Ada Lovelace"); })) << rig.Describe();
  EXPECT_FALSE(rig.JobStopped());
  EXPECT_TRUE(rig.sysopTerminalRaw());

  // The call went on: the sysop's keys still act.
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

// An SSH session dropping or a closed window ends the sysop's terminal, not the caller's call:
// the door goes on headless, still offered to --attach, until the caller quits.
TEST(SysopTerminal, ClosingItLeavesARemoteCallRunningHeadless) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, false);
  rig.WriteFile("PrlyBox.Dat",
                std::string({27, 0, 0, 0, 30, 0, 1, 0, 0, 0}) + std::string(11, '\0'));
  rig.Start({.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}});
  ASSERT_TRUE(rig.WaitForPausePrompt()) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();

  rig.CloseSysopTerminal();
  rig.WaitUntil([] { return false; }, 1.0);
  ASSERT_TRUE(rig.Running()) << rig.Describe();
  AttachConsole console({"--attach", "1"}, rig.Dir());
  EXPECT_TRUE(console.WaitFor(rig, "Quit to")) << console.screen.Dump();
  console.Types("\x1d");
  EXPECT_EQ(console.WaitForExit(rig), 0);

  rig.CallerTypes("Q");
  EXPECT_TRUE(rig.WaitForCaller("Compiled")) << rig.Describe();
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

// A local logon's caller sat at that terminal: with it gone, the run ends.
TEST(SysopTerminal, ClosingItEndsALocalLogon) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.Start({.line = CallerLine::kNone, .args = {"door.cfg", "/L", "--speaker=none"}});
  ASSERT_TRUE(rig.WaitForSysop("Please enter your name")) << rig.Describe();
  rig.SysopTypes("Ada\r");
  ASSERT_TRUE(rig.WaitForSysop("Ada")) << rig.Describe();
  rig.WaitUntil([] { return false; }, 0.5);
  rig.CloseSysopTerminal();
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
