// The door's own screens: the Finished paging prompt's markers where the sysop's lines set the
// two screens apart, a chat opened during the tune, and the status line's numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

class OwnScreens : public Scenario {
 protected:
  // Title, menu and a page with a reason, up to the paging notice.
  void Page(std::string_view menuText) {
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller(menuText)) << rig.Describe();
    rig.CallerTypes("c");
    ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
    rig.CallerTypes("Printer on fire\r");
    ASSERT_TRUE(rig.WaitForSysop("Reason : Printer on fire")) << rig.Describe();
  }
};

// The notice's lines for the sysop alone put the sysop's text six rows lower: on each screen the
// prompt's markers move inside that screen's own brackets, and nowhere else.
TEST_F(OwnScreens, TheFinishedPagingMarkersStandInTheirBracketsOnBothScreens) {
  StartCall("Ada Lovelace", 10, true,
            {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  Page("Quit to");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
  ASSERT_TRUE(rig.WaitForSysop("Press a Key!")) << rig.Describe();
  auto promptRow = [](const TerminalScreen& screen) {
    for (int y = 1; y <= 23; ++y) {
      if (screen.Row(y).find("Finished paging") != std::string::npos) return y;
    }
    return 0;
  };
  const int callerRow = promptRow(rig.caller);
  const int sysopRow = promptRow(rig.sysop);
  ASSERT_GT(callerRow, 0);
  EXPECT_EQ(sysopRow, callerRow + 6) << rig.Describe();
  for (const TerminalScreen* screen : {&rig.caller, &rig.sysop}) {
    const int row = screen == &rig.caller ? callerRow : sysopRow;
    // "[" marker "]" at the line's start, and again after "Press a Key! ".
    const std::string text = screen->Row(row);
    const int second = static_cast<int>(text.find("Press a Key! [")) + 14;
    ASSERT_TRUE(rig.WaitUntil([&] {
      return screen->CharAt(2, row) != ' ' && screen->CharAt(second + 1, row) != ' ';
    })) << rig.Describe();
    std::vector<std::string> others;
    for (int y = 1; y <= 23; ++y) others.push_back(y == row ? "" : screen->Row(y));
    Settle(0.5);  // a few cycles of the markers
    for (int y = 1; y <= 23; ++y) {
      if (y == row) continue;
      EXPECT_EQ(screen->Row(y), others[y - 1]) << "row " << y << "\n" << rig.Describe();
    }
    EXPECT_EQ(screen->CharAt(1, row), '[');
    EXPECT_EQ(screen->CharAt(3, row), ']');
    EXPECT_EQ(screen->CharAt(second + 2, row), ']');
  }
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

// F10 during the tune opens the chat when the prompt looks at the keys from the tune; the chat
// hands back as it does to a key wait, which goes on until a key: then the prompt shows, and
// waits for its own.
TEST_F(OwnScreens, AChatFromTheTuneNeedsAKeyAndThenThePromptsOwn) {
  StartCall("Ada Lovelace", 10, true,
            {.chatSong = kShortTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  Page("Quit to");
  rig.SysopPressesF(10);
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongWait)) << rig.Describe();
  rig.SysopTypes("\x1b");
  ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop", kLongWait)) << rig.Describe();
  Settle(1);
  EXPECT_FALSE(rig.caller.Contains("Press a Key!")) << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
  Settle(1);
  EXPECT_FALSE(rig.caller.Contains("Quit to")) << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

// A host whose DOOR32.SYS gives the time left in seconds: the status line is drawn with that
// number at start-up, then with the door's own minutes, and after F7 and F6.
TEST_F(OwnScreens, TheStatusLineShowsOnlyTheRightDigits) {
  rig.WriteConfig("DOOR32");
  rig.WriteFile("DOOR32.SYS",
                "2\r\n3\r\n38400\r\nRig BBS 1.0\r\n7\r\nGrace Hopper\r\nGrace Hopper\r\n10\r\n"
                "15180\r\n1\r\n1\r\n");
  WriteSettings({.editSecLevel = 100, .minutesAllowed = 3});
  rig.Start({.line = CallerLine::kSocket, .args = {"door.cfg", "--speaker=none"}});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  auto timeLeft = [&] { return rig.sysop.Row(25).substr(65); };
  EXPECT_TRUE(rig.WaitUntil([&] { return timeLeft() == "Time Left :  3"; })) << rig.Describe();
  rig.SysopPressesF(7);
  EXPECT_TRUE(rig.WaitUntil([&] { return timeLeft() == "Time Left :  8"; })) << rig.Describe();
  rig.SysopPressesF(6);
  EXPECT_TRUE(rig.WaitUntil([&] { return timeLeft() == "Time Left :  3"; })) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
