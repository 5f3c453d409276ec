// A BBS that runs the door on its own terminal: the door on the parent's standard input and
// output with --stdio, no sysop's screen, and the parent's terminal as it was once the door ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

TEST_F(Scenario, StdioDoorGivesTheParentItsTerminalBack) {
  // Nobody sits at the BBS machine: the door's local screen has nowhere to go.
  compareScreens = false;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Grace Hopper", 10, true);
  const DoorSettings settings{
      .chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};
  WriteSettings(settings);
  rig.Start({.sysopTerminal = false,
             .line = CallerLine::kStdio,
             .args = {"door.cfg", "--speaker=none"},
             .parentKeepsLine = true});
  const termios before = rig.ParentLineModesAtStart();
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("c");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes("Are you there?\r");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
  EXPECT_NE(rig.caller.Row(5).find("Are you there?"), std::string::npos)
      << "echoed once, by the door\n"
      << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("Press a Key!"); }))
      << rig.Describe();
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.caller.Contains("Compiled : 08/28/93")) << rig.Describe();

  // The BBS reads and writes its terminal as before: in line mode with echo, and blocking.
  termios after{};
  ASSERT_EQ(tcgetattr(rig.ParentLineFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(fcntl(rig.ParentLineFd(), F_GETFL) & O_NONBLOCK, 0);
  const std::string back = "Back at Rig BBS\r\n";
  ASSERT_EQ(write(rig.ParentLineFd(), back.data(), back.size()), static_cast<ssize_t>(back.size()));
  EXPECT_TRUE(rig.WaitForCaller("Back at Rig BBS")) << rig.Describe();
  EXPECT_EQ(SettingsOnDisk(), settings);
}

}  // namespace
}  // namespace e2e
