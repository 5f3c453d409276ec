// The door's own screens where the sysop's lines set the two screens apart: the Finished paging
// prompt's markers, a chat opened from the prompt, and the status line's numbers.
#include <gtest/gtest.h>

#include <string>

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
