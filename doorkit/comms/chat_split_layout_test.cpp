// The split layout: the divider, both panes with their word wrap and scroll, the caller's ESC,
// hot keys inside a chat, and both screens given back as they were at entry.
#include <gtest/gtest.h>

#include <string>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/keys/keyboard.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace doorkit {
namespace {

constexpr int64_t kLook = 5000;  // when the tests look at the screen, before the sysop's ESC
constexpr int64_t kEscAt = 6000;

std::string RowOf(const platform::Console& console, int y) {
  std::string s;
  for (int x = 1; x <= 80; ++x) s += static_cast<char>(console.CharAt(x, y));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class SplitChatTest : public test_support::DoorTest {
 protected:
  // Runs a chat in which the sysop types keys at the start and the caller bytes at 1 s; the
  // screen is taken at kLook, and the sysop's ESC ends the chat at kEscAt.
  void Chat(const std::string& sysopKeys, const std::string& callerBytes = "") {
    fake.TypeLocal(sysopKeys);
    if (!callerBytes.empty()) fake.At(1000, [this, callerBytes] { line->Receive(callerBytes); });
    fake.At(kLook, [this] {
      seen = fake.console;
#ifdef PARLEYBOX_HAVE_VTERM
      if (line) terminal.Feed(Sent());
#endif
    });
    fake.TypeLocal("\x1b", kEscAt);
    ChatMode();
  }

  platform::Console seen;
#ifdef PARLEYBOX_HAVE_VTERM
  test_support::VtermScreen terminal;
#endif
};

TEST_F(SplitChatTest, DividerTitleAndEachSideInItsPaneAndColour) {
  StartRemote();
  Chat("hi", "yo");
  std::string divider;
  for (int i = 0; i < 32; ++i) divider += "═"_cp;
  divider += "[ Chat Mode ]";
  for (int i = 0; i < 35; ++i) divider += "═"_cp;
  EXPECT_EQ(RowOf(seen, 11), divider);
  EXPECT_EQ(seen.AttrAt(1, 11), 0x0E);
  EXPECT_EQ(seen.AttrAt(33, 11), 0x0E);
  EXPECT_EQ(seen.AttrAt(34, 11), 0x0A);
  EXPECT_EQ(seen.AttrAt(45, 11), 0x0E);
  EXPECT_EQ(RowOf(seen, 1), "hi");
  EXPECT_EQ(seen.AttrAt(1, 1), 0x0F);
  EXPECT_EQ(RowOf(seen, 12), "yo");
  EXPECT_EQ(seen.AttrAt(1, 12), 0x0B);
  EXPECT_FALSE(ChatActive());
#ifdef PARLEYBOX_HAVE_VTERM
  EXPECT_EQ(test_support::CellDifferences(seen, terminal, 1, 21), std::vector<std::string>{});
#endif
}

// Nothing a caller sends moves a cursor, recolours, clears or scrolls: the divider stays, the
// text lands in the caller's pane in its colour, and both screens hold the same cells.
TEST_F(SplitChatTest, ACallersControlBytesActOnNeitherScreen) {
  StartRemote();
  Chat("hi",
       "a\x1b[2Jb\x1b[31mc\x1b]0;title\x07"
       "d\ne\tf\x02g\f\x1b[1;1Hh");
  EXPECT_EQ(RowOf(seen, 11).substr(RowOf(seen, 11).find('[')),
            "[ Chat Mode ]" + std::string(35 * 1, '\xcd'));
  EXPECT_EQ(RowOf(seen, 1), "hi");
  EXPECT_EQ(RowOf(seen, 12), "abcdefgh");
  EXPECT_EQ(RowOf(seen, 13), "");
  EXPECT_EQ(seen.AttrAt(3, 12), 0x0B);
#ifdef PARLEYBOX_HAVE_VTERM
  EXPECT_EQ(test_support::CellDifferences(seen, terminal, 1, 21), std::vector<std::string>{});
  EXPECT_EQ(terminal.CursorRow(), seen.CursorRow());
#endif
}

struct WrapCase {
  const char* name;
  std::string typed;
  std::string row1, row2;
  int cursorColumn;  // on row 2
};
// A named function, not a lambda: the test macros' own parameter would shadow a lambda's.
std::string CaseName(const ::testing::TestParamInfo<WrapCase>& info) {
  return info.param.name;
}
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitWrapTest : public SplitChatTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(SplitWrapTest, AFullLineWrapsOnBothScreens) {
  const WrapCase& c = GetParam();
  StartRemote();
  Chat(c.typed);
  EXPECT_EQ(RowOf(seen, 1), c.row1);
  EXPECT_EQ(RowOf(seen, 2), c.row2);
  EXPECT_EQ(seen.CursorRow(), 2);
  EXPECT_EQ(seen.CursorColumn(), c.cursorColumn);
#ifdef PARLEYBOX_HAVE_VTERM
  EXPECT_EQ(test_support::CellDifferences(seen, terminal, 1, 21), std::vector<std::string>{});
  EXPECT_EQ(terminal.CursorColumn(), c.cursorColumn);
  EXPECT_EQ(terminal.CursorRow(), 2);
#endif
}

const std::string kA79(79, 'a');
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitWrapTest,
    ::testing::Values(WrapCase{"LettersOnly", kA79 + "b", kA79, "b", 2},
                      WrapCase{"HelloWorThenX", std::string(69, 'a') + " hello wor" + "x",
                               std::string(69, 'a') + " hello", "worx", 5},
                      WrapCase{"SpaceInColumn79", std::string(78, 'a') + " z", std::string(78, 'a'),
                               "z", 2},
                      WrapCase{"SpaceInColumn80", kA79 + " z", kA79, "z", 2},
                      WrapCase{"SpaceInColumn80StartsAnEmptyLine", kA79 + " ", kA79, "", 1}),
    CaseName);

TEST_F(SplitChatTest, BackspaceInColumnOneDoesNothing) {
  StartRemote();
  Sent();
  Chat("\b\bab\b");
  EXPECT_EQ(RowOf(seen, 1), "a");
  EXPECT_EQ(seen.CursorColumn(), 2);
  EXPECT_EQ(seen.CursorRow(), 1);
}

// Ten full lines and one more: the four last lines come back at the top, in the pane's colour.
TEST_F(SplitChatTest, EnteringTheDividerOrRow22ScrollsThePane) {
  StartRemote();
  std::string sysop, caller;
  for (int i = 1; i <= 10; ++i) {
    sysop += "s" + std::to_string(i) + "\r";
    caller += "c" + std::to_string(i) + "\r";
  }
  // The caller's kept lines were typed in its colour; a kept line must not keep an old attribute.
  Chat(sysop + "q", caller + "r");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RowOf(seen, 1 + i), "s" + std::to_string(7 + i));
    EXPECT_EQ(RowOf(seen, 12 + i), "c" + std::to_string(7 + i));
    EXPECT_EQ(seen.AttrAt(1, 1 + i), 0x0F);
    EXPECT_EQ(seen.AttrAt(1, 12 + i), 0x0B);
  }
  EXPECT_EQ(RowOf(seen, 5), "q");
  EXPECT_EQ(RowOf(seen, 16), "r");
  for (int y : {6, 7, 8, 9, 10, 17, 18, 19, 20, 21}) EXPECT_EQ(RowOf(seen, y), "") << y;
  EXPECT_EQ(RowOf(seen, 11).substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(seen.CursorRow(), 16);
  EXPECT_EQ(seen.CursorColumn(), 2);
#ifdef PARLEYBOX_HAVE_VTERM
  EXPECT_EQ(test_support::CellDifferences(seen, terminal, 1, 21), std::vector<std::string>{});
#endif
}

TEST_F(SplitChatTest, TheCallersEscapeSequenceIsDroppedAndOtherHotKeysWorkButF10IsIgnored) {
  StartRemote();
  Session().timeLimit = 60;
  fake.PressExtended(platform::scan::kF10);
  fake.PressExtended(platform::scan::kF6);
  fake.TypeLocal("b", 2000);
  // Straight after the hot keys the caller types: those bytes are the caller's, in its pane.
  Chat("", "\x1b[2Jx");
  EXPECT_EQ(RowOf(seen, 1), "b");
  EXPECT_EQ(RowOf(seen, 12), "x");
  EXPECT_EQ(Session().timeLimit, 55);
  EXPECT_FALSE(fake.KeyPressed());  // the chat ran to the sysop's ESC
  EXPECT_FALSE(ChatActive());
}

TEST_F(SplitChatTest, F10InsideAChatStartsNoSecondOne) {
  StartRemote();
  fake.PressExtended(platform::scan::kF10);
  Chat("a");
  std::string sent = Sent();
  EXPECT_EQ(sent.find(" Chat Mode "), sent.rfind(" Chat Mode "));
  EXPECT_EQ(RowOf(seen, 1), "a");
}

TEST_F(SplitChatTest, CarrierLossEndsTheCallWithItsMessageAsSoonAsItShows) {
  StartRemote();
  fake.At(1000, [this] { line->carrier = false; });
  fake.TypeLocal("a", 2000);
  EXPECT_EQ(ExpectRunEnds([] { ChatMode(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 1000) << "nobody typed, and the hang-up still ends the chat";
  EXPECT_EQ(fake.console.WhereY(), 23);
  EXPECT_EQ(RowTrimmed(22), "Loss of Carrier Detected!  Returning to BBS!");
  EXPECT_FALSE(ChatActive());
}

// Whatever a caller sends, escape sequences and control bytes included, the chat goes on to the
// sysop's ESC and gives the screen back.
TEST_F(SplitChatTest, RandomBytesFromTheCallerAreTypedHarmlessly) {
  StartRemote();
  DoorPrint("the screen at entry");
  platform::Console atEntry = fake.console;
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 4000; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(i < 256 ? i : static_cast<int>(x >> 16));
  }
  // In pieces the ring can hold, each ending in a letter: a last XOFF would hold the output.
  for (std::size_t at = 0; at < noise.size(); at += 500) {
    std::string piece = noise.substr(at, 500) + "z";
    fake.At(static_cast<int64_t>(4000 + at / 50), [this, piece] { line->Receive(piece); });
  }
  Chat("");
  for (int y = 1; y <= 22; ++y) EXPECT_EQ(RowOf(fake.console, y), RowOf(atEntry, y)) << y;
  EXPECT_FALSE(ChatActive());
}

#ifdef PARLEYBOX_HAVE_VTERM
// Rows 1-23 of both screens as at entry, with the cursor and colour of entry, and a fresh status
// line; the two cells the repaint leaves out of row 23 are blank at entry here.
TEST_F(SplitChatTest, AfterTheChatBothScreensAreAsAtEntry) {
  StartRemote();
  DoorSetColour(7, 1);
  DoorClearScreen();
  for (int y = 1; y <= 22; y += 3) {
    DoorGotoXY(static_cast<int16_t>(y), static_cast<int16_t>(y));
    DoorSetColour(static_cast<int16_t>(y % 16), static_cast<int16_t>(y % 8));
    DoorPrint("row " + std::to_string(y) + " of the screen before the chat");
  }
  DoorGotoXY(1, 23);
  DoorSetColour(12, 0);
  DoorPrint(std::string(78, '-'));
  DoorGotoXY(12, 7);
  DoorSetColour(14, 1);
  platform::Console atEntry = fake.console;
  terminal.Feed(Sent());

  std::string lines;
  for (int i = 0; i < 12; ++i) lines += "line " + std::to_string(i) + "\r";
  Chat(lines + "hello there", lines);
  terminal.Feed(Sent());

  EXPECT_EQ(test_support::CellDifferences(atEntry, terminal, 1, 23), std::vector<std::string>{});
  EXPECT_EQ(test_support::CellDifferences(fake.console, terminal, 1, 23),
            std::vector<std::string>{});
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(RowOf(fake.console, y), RowOf(atEntry, y)) << y;
  EXPECT_EQ(fake.console.WhereX(), 12);
  EXPECT_EQ(fake.console.WhereY(), 7);
  EXPECT_EQ(fake.console.TextAttr(), 0x1E);
  EXPECT_EQ(terminal.CursorColumn(), 12);
  EXPECT_EQ(terminal.CursorRow(), 7);
  EXPECT_NE(RowOf(fake.console, 24), "");
}

// Lines for the sysop alone (a page's notice) put the local cursor lower than the caller's: after
// the chat each screen's cursor is back at its own place.
TEST_F(SplitChatTest, AfterTheChatEachScreensCursorIsBackAtItsOwnPlace) {
  StartRemote();
  DoorPrint("top");
  LocalConsoleWrite("\r\n\r\nReason : help\r\n");
  DoorPrint("abc");
  terminal.Feed(Sent());
  Chat("hi", "yo");
  terminal.Feed(Sent());
  EXPECT_EQ(fake.console.WhereX(), 4);
  EXPECT_EQ(fake.console.WhereY(), 4);
  EXPECT_EQ(CallerView().Screen().WhereX(), 7);
  EXPECT_EQ(CallerView().Screen().WhereY(), 1);
  EXPECT_EQ(terminal.CursorColumn(), 7);
  EXPECT_EQ(terminal.CursorRow(), 1);
}

// A terminal that answers the ANSI query gets the split layout with its positions and colours,
// though the drop file said no ANSI; afterwards the door goes on without ANSI.
TEST_F(SplitChatTest, ATerminalThatAnswersTheQueryGetsTheSplitLayout) {
  StartRemote();
  Session().ansiEnabled = false;
  fake.At(100, [this] { line->Receive("\x1b[1;1R"); });
  fake.TypeLocal("hi", 4000);
  Chat("");
  EXPECT_EQ(RowOf(seen, 11).substr(32, 13), "[ Chat Mode ]");
  EXPECT_EQ(RowOf(seen, 1), "hi");
  EXPECT_EQ(seen.AttrAt(1, 1), 0x0F);
  EXPECT_EQ(test_support::CellDifferences(seen, terminal, 1, 21), std::vector<std::string>{});
  EXPECT_FALSE(Session().ansiEnabled);
  EXPECT_EQ(fake.console.TextAttr(), 0x07);
}
#endif

}  // namespace
}  // namespace doorkit
