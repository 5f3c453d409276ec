// Who gets in and what the door remembers: the password gate and the closed door turning callers
// away, and settings edited in one call that the next call finds.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

// Runs the door from end to end and checks how it admits callers and keeps its settings. A call
// has its settings and drop file in place before the door starts; the test then answers a prompt
// only once it is on the screen, and waits for exit code 0. Two of the tests need a second call
// and make another DoorRig for it. Each rig has its own scratch directory, so settings pass
// between calls only when the test hands them over.
const DoorSettings kRestricted{.chatSong = kNoTune,
                               .editSecLevel = 100,
                               .minutesAllowed = kRoomyMinutes,
                               .isOpen = 1,
                               .isRestricted = 1,
                               .password = "Tulip"};

// Level 10 is below the edit level of 100, so this caller has to pass the password gate.
TEST_F(Scenario, TwoWrongPasswordsTurnTheCallerAway) {
  StartCall("Ada Lovelace", 10, true, kRestricted);
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Enter the Chat Password")) << rig.Describe();
  rig.CallerTypes("roses\r");
  ASSERT_TRUE(rig.WaitForCaller("You get ONE more try")) << rig.Describe();
  // Five letters typed, five asterisks shown. The retry prompt has already been waited for, so the
  // whole reply is on the screen by now.
  EXPECT_TRUE(rig.caller.Contains("PassWord : *****")) << "the reply is masked\n" << rig.Describe();
  ASSERT_TRUE(ScreensAgree());
  // The first letter of a word keeps its case: "tulip" is not "Tulip".
  rig.CallerTypes("tulip\r");
  ASSERT_TRUE(rig.WaitForCaller("WRONG!  See ya!")) << rig.Describe();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.caller.Contains("Compiled : 08/28/93")) << "the exit screen follows";
  EXPECT_FALSE(rig.caller.Contains("Quit to")) << "no menu";
  // Searches the raw bytes of both lines, not the screens: a password echoed and then overwritten
  // would be gone from a screen but is still found here.
  for (const char* typed : {"roses", "tulip"}) {
    EXPECT_EQ(rig.callerBytes.find(typed), std::string::npos) << "echoed in the clear: " << typed;
    EXPECT_EQ(rig.sysopBytes.find(typed), std::string::npos) << "shown to the sysop: " << typed;
  }
  EXPECT_EQ(SettingsOnDisk(), kRestricted) << "the gate changes no setting";
}

// The two callers differ in level: 10 is below the edit level of 100, while 100 just equals it, so
// reaching the level is enough.
TEST_F(Scenario, ClosedDoorTurnsTheCallerAwayAndLetsTheSysopIn) {
  // Only isOpen changes. The restriction and the password stay set, so the second call shows the
  // edit level passing both barriers.
  DoorSettings closed = kRestricted;
  closed.isOpen = 0;
  StartCall("Ada Lovelace", 10, false, closed);
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Sorry, Rig Sysop has closed ParleyBox!")) << rig.Describe();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.caller.Contains("Compiled : 08/28/93")) << rig.Describe();

  // A caller at the edit level finds the same door open, without a password.
  DoorRig sysop;
  StartCallOn(sysop, "Rig Sysop", 100, false, closed);
  ASSERT_TRUE(sysop.WaitForPausePrompt(kLongWait)) << sysop.Describe();
  sysop.CallerTypes("\r");
  ASSERT_TRUE(sysop.WaitForCaller("<E> - Edit Settings")) << sysop.Describe();
  sysop.CallerTypes("q");
  EXPECT_EQ(sysop.WaitForExit(kLongWait), 0) << sysop.Describe();
  CheckAfterCall(sysop, {}, true, true);
}

// The first caller, level 100 against an edit level of 50, changes three settings; the second,
// level 10, starts from the file this leaves.
TEST_F(Scenario, SettingsEditedInOneCallHoldInTheNext) {
  DoorSettings open{.chatSong = kShortTune, .editSecLevel = 50, .minutesAllowed = kRoomyMinutes};
  DoorRig first;
  StartCallOn(first, "Rig Sysop", 100, true, open);
  ASSERT_TRUE(first.WaitForPausePrompt(kLongWait)) << first.Describe();
  first.CallerTypes("\r");
  ASSERT_TRUE(first.WaitForCaller("Quit to")) << first.Describe();
  // Reads and decodes the file anew on each call, so that WaitUntil can poll it while the door is
  // still running.
  auto onDisk = [&] { return DoorSettings::Decode(first.ReadFile("PrlyBox.Dat")); };
  // Each change is in the file as soon as it is made.
  DoorSettings expected = open;
  first.CallerTypes("e");
  ASSERT_TRUE(first.WaitForCaller("Quit to Main")) << first.Describe();
  first.CallerTypes("b");
  ASSERT_TRUE(first.WaitForCaller("Restrict ParleyBox (1-Yes, 0-No) : ")) << first.Describe();
  first.CallerTypes("1\r");
  expected.isRestricted = 1;
  // Compares the whole record, so an edit that also disturbed another setting would fail here.
  ASSERT_TRUE(first.WaitUntil([&] { return onDisk() == expected; })) << ToString(*onDisk());
  first.CallerTypes("c");
  ASSERT_TRUE(first.WaitForCaller("Current Password : *****")) << first.Describe();
  // Stored with only the first letter of each word as typed.
  first.CallerTypes("SECRET\r");
  expected.password = "Secret";
  ASSERT_TRUE(first.WaitUntil([&] { return onDisk() == expected; })) << ToString(*onDisk());
  first.CallerTypes("f");
  ASSERT_TRUE(first.WaitForCaller("Enter New Minute Amount (2 - 30) : ")) << first.Describe();
  first.CallerTypes("12\r");
  expected.minutesAllowed = 12;
  ASSERT_TRUE(first.WaitUntil([&] { return onDisk() == expected; })) << ToString(*onDisk());
  ASSERT_TRUE(first.WaitUntil([&] { return first.sysop.Row(25).ends_with("Time Left : 12"); }))
      << "the new minutes hold at once\n"
      << first.Describe();
  // The first q leaves the editor, the second ends the call. The wait between them makes sure the
  // second reaches the main menu.
  first.CallerTypes("q");
  ASSERT_TRUE(first.WaitForCaller("<E> - Edit Settings")) << "the main menu\n" << first.Describe();
  first.CallerTypes("q");
  EXPECT_EQ(first.WaitForExit(kLongWait), 0) << first.Describe();
  CheckAfterCall(first, {}, true, true);

  // The next caller, below the edit level, finds the file as the first call left it.
  rig.caller.SetFormFeedClears(true);
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, false);
  // Copies the file byte for byte, before Start, so the second door reads what the first one wrote
  // and not a record the test encoded.
  rig.WriteFile("PrlyBox.Dat", first.ReadFile("PrlyBox.Dat"));
  rig.Start({.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}});
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.sysop.Row(25).ends_with("Time Left : 12"); }))
      << rig.Describe();
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Enter the Chat Password")) << rig.Describe();
  // Only the first letter keeps its case, so "SEcret" becomes "Secret" and matches the stored
  // password.
  rig.CallerTypes("SEcret\r");
  ASSERT_TRUE(rig.WaitForCaller("Correct!")) << rig.Describe();
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_EQ(SettingsOnDisk(), expected);
}

}  // namespace
}  // namespace e2e
