// A whole call as the road of a page runs it: title, menu, a page with a reason, the sysop's F10
// during the tune, chat both ways, ESC, the menu again, quit and the exit screen; for a caller
// with ANSI and for one without.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/charset/cp437.hpp"
#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

using namespace platform::literals;

constexpr uint8_t kWhite = 15, kLightCyan = 11, kLightGray = 7;
constexpr int kShortTuneMarks = 40;  // the cells of the short tune's bar

int Count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

// The caller's bytes from the page's notice to the first byte of chat: the tune's bar was drawn
// and filled before chat began, however early the sysop pressed F10.
std::string BytesOfTheTune(const DoorRig& rig, std::string_view chatStart) {
  size_t from = rig.callerBytes.find("Paging ");
  size_t to = rig.callerBytes.find(chatStart, from);
  if (from == std::string::npos || to == std::string::npos) return "";
  return rig.callerBytes.substr(from, to - from);
}

// The rows from the one that holds the text down to the last row with anything on it.
std::vector<std::string> RowsFrom(const TerminalScreen& screen, std::string_view text) {
  std::vector<std::string> rows;
  for (int y = 1; y <= 23; ++y) {
    if (rows.empty() && screen.Row(y).find(text) == std::string::npos) continue;
    rows.push_back(screen.Row(y));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

class WholeCall : public Scenario {
 protected:
  // Title, pause and menu; then a page whose tune the sysop answers with F10 at once.
  void PageAndAnswerDuringTheTune(std::string_view menuText) {
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    ASSERT_TRUE(rig.WaitForSysop("Ada Lovelace")) << "the status line names the caller";
    // Above the pause prompt, whose markers move on their own.
    ASSERT_TRUE(ScreensAgree({20, 21, 22, 23}));
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller(menuText)) << rig.Describe();
    ASSERT_TRUE(ScreensAgree());
    rig.CallerTypes("c");
    ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
    rig.CallerTypes("Printer on fire\r");
    ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop")) << rig.Describe();
    ASSERT_TRUE(rig.WaitForSysop("Reason : Printer on fire")) << rig.Describe();
    EXPECT_FALSE(rig.caller.Contains("Reason :")) << "the reason is the sysop's alone";
    EXPECT_FALSE(rig.caller.Contains("Press F10 to Chat"));
    for (int y = 1; y <= 23; ++y) callerBeforeChat.push_back(rig.caller.Row(y));
    rig.SysopPressesF(10);
  }

  // The lines of the page that were the sysop's alone stay so after the chat's repaint.
  void ExpectNoSysopLineOnTheCallersScreen() {
    EXPECT_FALSE(rig.caller.Contains("Reason :")) << rig.Describe();
    EXPECT_FALSE(rig.caller.Contains("Press F10 to Chat")) << rig.Describe();
    EXPECT_TRUE(rig.sysop.Contains("Reason : Printer on fire")) << rig.Describe();
  }

  // rowsOfThePage: the rows where the sysop's screen holds its own lines, when both screens
  // keep the rows of the door's positions (ANSI); without ANSI those lines moved the sysop's
  // text down, and the screens agree again from the next clear.
  void FinishThePageAndQuit(std::string_view menuText,
                            std::optional<std::vector<int>> rowsOfThePage) {
    // The chat began in the prompt's look at the keys from the tune, and hands back as a key
    // wait does: a key first, then the prompt shows.
    rig.CallerTypes(" ");
    ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
    ExpectNoSysopLineOnTheCallersScreen();
    if (rowsOfThePage) {
      ASSERT_TRUE(ScreensAgree(*rowsOfThePage));
    }
    rig.CallerTypes(" ");
    ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("Press a Key!"); }))
        << rig.Describe();
    ASSERT_TRUE(rig.WaitForCaller(menuText)) << "the menu is drawn again\n" << rig.Describe();
    ASSERT_TRUE(ScreensAgree());
    rig.CallerTypes("q");
    EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
    EXPECT_TRUE(rig.caller.Contains("Compiled : 08/28/93")) << rig.Describe();
    EXPECT_TRUE(rig.sysop.Contains("Compiled : 08/28/93")) << rig.Describe();
    EXPECT_TRUE(rig.sysopTerminalRestored());
    EXPECT_EQ(rig.sysop.Row(24), "") << "the status line is gone";
  }

  std::vector<std::string> callerBeforeChat;  // rows 1-23 as F10 was pressed
  const DoorSettings settings{
      .chatSong = kShortTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};
};

TEST_F(WholeCall, AnsiCallerPagesAndChatsInTheSplitScreen) {
  StartCall("Ada Lovelace", 10, true, settings);
  PageAndAnswerDuringTheTune("Quit to");
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongWait)) << rig.Describe();
  std::string tune = BytesOfTheTune(rig, "\x1b[2J");
  EXPECT_GT(Count(tune, "▓"_cp), 0) << "a bar was drawn";
  EXPECT_EQ(Count(tune, "█"_cp), Count(tune, "▓"_cp)) << "and filled before chat began";
  ASSERT_TRUE(ScreensAgree());

  rig.SysopTypes("Hello there");
  rig.CallerTypes("Hi sysop");
  ASSERT_TRUE(rig.WaitUntil([&] {
    return rig.sysop.Row(1) == "Hello there" && rig.caller.Row(12) == "Hi sysop";
  })) << rig.Describe();
  ASSERT_TRUE(ScreensAgree());
  EXPECT_EQ(rig.caller.AttrAt(1, 1), kWhite) << "the sysop types in white";
  EXPECT_EQ(rig.caller.AttrAt(1, 12), kLightCyan) << "the caller in light cyan";
  // The caller's ESC ends nothing; the sysop's ends chat.
  rig.CallerTypes("\x1b");
  rig.SysopTypes("\x1b");

  ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop", kLongWait))
      << "the repaint gives back the screen of the page\n"
      << rig.Describe();
  ASSERT_TRUE(rig.WaitForSysop("Reason : Printer on fire", kLongWait)) << rig.Describe();
  // The caller's own screen as it was, but for the bar that the tune went on filling.
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.caller.Row(3) == callerBeforeChat[2]; }));
  // Rows 1-11, which the prompt's wait after the chat leaves as they are.
  for (int y = 1; y <= 11; ++y) {
    if (y != 10) {
      EXPECT_EQ(rig.caller.Row(y), callerBeforeChat[y - 1]) << y;
    }
  }
  FinishThePageAndQuit("Quit to", std::vector<int>{14, 15});
}

TEST_F(WholeCall, CallerWithoutAnsiChatsLineByLine) {
  rig.caller.SetFormFeedClears(true);
  StartCall("Ada Lovelace", 10, false, settings);
  PageAndAnswerDuringTheTune("Which :");
  // The terminal does not answer the ANSI query, so chat runs line by line.
  ASSERT_TRUE(rig.WaitForCaller("Chat mode entered..........", kLongWait)) << rig.Describe();
  EXPECT_EQ(Count(BytesOfTheTune(rig, "\x1b[6n"), "."), kShortTuneMarks)
      << "the whole tune's bar, in dots, before chat began";

  rig.SysopTypes("Hello there\r");
  ASSERT_TRUE(rig.WaitForCaller("Hello there")) << rig.Describe();
  rig.CallerTypes("Hi sysop");
  ASSERT_TRUE(rig.WaitForSysop("Hi sysop")) << rig.Describe();
  // The sysop's own paging lines stand above, so the chat sits lower on the sysop's side.
  std::vector<std::string> chat = {"Chat mode entered..........", "", "Hello there", "",
                                   "Hi sysop"};
  EXPECT_EQ(RowsFrom(rig.caller, "Chat mode entered"), chat) << rig.Describe();
  EXPECT_EQ(RowsFrom(rig.sysop, "Chat mode entered"), chat) << rig.Describe();
  rig.SysopTypes("\x1b");
  ASSERT_TRUE(rig.WaitForCaller("Chat mode ended..........")) << rig.Describe();
  FinishThePageAndQuit("Which :", std::nullopt);

  // Nothing but the chat's one ANSI query ever reached this caller as an escape sequence.
  EXPECT_EQ(Count(rig.callerBytes, "\x1b"), 1);
  EXPECT_EQ(Count(rig.callerBytes, "\x1b[6n"), 1);
  for (int y = 1; y <= 23; ++y) {
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(rig.sysop.AttrAt(x, y), kLightGray) << x << "," << y;
  }
}

}  // namespace
}  // namespace e2e
