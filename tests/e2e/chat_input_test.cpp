// A caller's control bytes in a chat: clears, colours, a title string, LF, TAB and 0x02 sent in
// both layouts act on neither screen, and both screens stay the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

constexpr uint8_t kLightCyan = 11;

// What a caller's terminal might send, or a caller might type to upset the door, then text.
const std::string kHostile =
    "\x1b[2J\x1b[31m\x1b]0;owned\x07\n\t\x02\x1b[5;5H"
    "cd";

class ChatInput : public Scenario {
 protected:
  // A page that plays no tune, answered with F10 at its prompt.
  void PageAndAnswer(bool ansi) {
    StartCall("Ada Lovelace", 10, ansi,
              {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller(ansi ? "Quit to" : "Which :")) << rig.Describe();
    rig.CallerTypes("c");
    ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
    rig.CallerTypes("Hello?\r");
    ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
    rig.SysopPressesF(10);
  }

  // Nothing of the hostile bytes came back to the caller.
  void ExpectNoneEchoedSince(std::size_t from) {
    std::string echoed = rig.callerBytes.substr(from);
    for (std::string_view bad : {"\x1b[2J", "\x1b[31m", "\x1b]", "\n", "\t", "\x02", "\x1b[5;5H"}) {
      EXPECT_EQ(echoed.find(bad), std::string::npos) << testing::PrintToString(std::string(bad));
    }
  }

  void EndTheChatAndQuit(std::string_view menuText) {
    rig.SysopTypes("\x1b");
    // The repaint gives back the page's prompt, which waits for its key again.
    ASSERT_TRUE(rig.WaitUntil(
        [&] {
          return !rig.caller.Contains("Chat mode") && !rig.caller.Contains("[ Chat Mode ]") &&
                 rig.caller.Contains("Press a Key!");
        },
        kLongWait))
        << rig.Describe();
    rig.CallerTypes(" ");
    ASSERT_TRUE(rig.WaitForCaller(menuText)) << rig.Describe();
    rig.CallerTypes("q");
    EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  }
};

TEST_F(ChatInput, SplitLayoutKeepsItsDividerColoursAndCursorRows) {
  PageAndAnswer(true);
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongWait)) << rig.Describe();
  rig.SysopTypes("hi");
  rig.CallerTypes("ab");
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.sysop.Row(1) == "hi" && rig.sysop.Row(12) == "ab" && rig.caller.Row(12) == "ab";
  })) << rig.Describe();
  std::size_t before = rig.callerBytes.size();
  rig.CallerTypes(kHostile);
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.caller.Row(12) == "abcd" && rig.sysop.Row(12) == "abcd";
  })) << rig.Describe();
  ASSERT_TRUE(ScreensAgree());
  for (const TerminalScreen* screen : {&rig.caller, &rig.sysop}) {
    EXPECT_NE(screen->Row(11).find("[ Chat Mode ]"), std::string::npos) << rig.Describe();
    EXPECT_EQ(screen->Row(1), "hi");
    EXPECT_EQ(screen->AttrAt(3, 12), kLightCyan) << "the caller's text keeps the pane's colour";
    EXPECT_EQ(screen->CursorY(), 12) << rig.Describe();
    EXPECT_EQ(screen->CursorX(), 5) << rig.Describe();
  }
  ExpectNoneEchoedSince(before);
  EndTheChatAndQuit("Quit to");
}

TEST_F(ChatInput, LineLayoutRunsOnInOneLineTheSameOnBothSides) {
  rig.caller.SetFormFeedClears(true);
  PageAndAnswer(false);
  // The terminal does not answer the ANSI query, so chat runs line by line.
  ASSERT_TRUE(rig.WaitForCaller("Chat mode entered..........", kLongWait)) << rig.Describe();
  rig.CallerTypes("ab");
  ASSERT_TRUE(rig.WaitForSysop("ab")) << rig.Describe();
  std::size_t before = rig.callerBytes.size();
  rig.CallerTypes(kHostile);
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.caller.Contains("abcd") && rig.sysop.Contains("abcd");
  })) << rig.Describe();
  // The sysop's own paging lines stand above, so the chat sits lower on the sysop's side; from
  // the chat's first line down both sides are the same, each cursor just after "abcd".
  for (const TerminalScreen* screen : {&rig.caller, &rig.sysop}) {
    int entered = 0;
    for (int y = 1; y <= 23 && entered == 0; ++y) {
      if (screen->Row(y) == "Chat mode entered..........") entered = y;
    }
    ASSERT_GT(entered, 0) << "the chat was not cleared away\n" << rig.Describe();
    EXPECT_EQ(screen->Row(entered + 2), "abcd") << rig.Describe();
    EXPECT_EQ(screen->Row(entered + 3), "") << rig.Describe();
    EXPECT_EQ(screen->CursorY(), entered + 2) << rig.Describe();
    EXPECT_EQ(screen->CursorX(), 5) << rig.Describe();
  }
  ExpectNoneEchoedSince(before);
  EndTheChatAndQuit("Which :");
}

}  // namespace
}  // namespace e2e
