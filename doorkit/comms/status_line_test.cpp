// The status line's cells in both views, the hot keys that change it, and the cursor's shape.
#include "doorkit/comms/status_line.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "doorkit/comms/key_input.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/keys/keyboard.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

struct Placed {
  int column;
  std::string text;
};

// An 80-column row holding the texts at their columns.
std::string RowOf(std::initializer_list<Placed> texts) {
  std::string row(80, ' ');
  for (const Placed& p : texts) row.replace(p.column - 1, p.text.size(), p.text);
  return row;
}

// A number right-aligned in three columns, as the time fields show it.
std::string Width3(int value) {
  std::string s = std::to_string(value);
  return std::string(s.size() < 3 ? 3 - s.size() : 0, ' ') + s;
}

class StatusLineTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Session().userName = "Ada Lovelace";
    Session().securityLevel = 110;
  }

  void ExpectStatusAttribute() {
    for (int y = 24; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) ASSERT_EQ(fake.console.AttrAt(x, y), 0x70) << x << "," << y;
    }
  }
};

TEST_F(StatusLineTest, CallersDetails) {
  struct Case {
    int32_t baud;
    int16_t timeLimit;
    int64_t afterMs;
    std::string timeOn, timeLeft;
    Placed connection;
  } cases[] = {
      {0, 60, 0, "  0", " 60", {52, "(LOCAL)"}},
      {2400, 60, 150'000, "  2", " 58", {52, "(2400)"}},
      {115200, 60, 0, "  0", " 60", {51, "(115200)"}},
      {2400, 300, 100 * 60'000, "100", "200", {52, "(2400)"}},
      {2400, -7, 0, "  0", " -7", {52, "(2400)"}},
      {2400, 5, 125 * 60'000, "125", "-120", {52, "(2400)"}},  // ends in the last cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection.text + " " + c.timeLeft);
    SetUp();  // a fresh session; the fake clock runs on
    if (c.baud != 0) StartRemote(c.baud);
    Session().timeLimit = c.timeLimit;
    Session().startMonotonicMs = fake.MonotonicMs();
    fake.Advance(c.afterMs);
    DrawStatusLine(true);
    EXPECT_EQ(Row(24), RowOf({{2, "Ada Lovelace "}, {66, "Time On  : " + c.timeOn}}));
    EXPECT_EQ(Row(25), RowOf({{2, "Security Level: 110"},
                              {33, "[HOME] For Help"},
                              c.connection,
                              {66, "Time Left :" + c.timeLeft}}));
    ExpectStatusAttribute();
    EXPECT_EQ(Sent(), "");  // the caller never sees it
  }
}

TEST_F(StatusLineTest, HomeSwitchesToTheLegendAndBackClearingEachTime) {
  const std::string legend1 =
      RowOf({{2, "[F6] Take 5 Minutes"}, {30, "[ALT]+[D] Drop To DOS"}, {65, "[F9] Quit Door"}});
  const std::string legend2 = RowOf({{2, "[F7] Give 5 Minutes"}, {30, "[F10] Chat Mode"}});
  DrawStatusLine(true);
  std::string details24 = Row(24), details25 = Row(25);

  fake.PressExtended(platform::scan::kHome);
  fake.TypeLocal("x");
  EXPECT_EQ(DoorGetKey(), 'x');
  EXPECT_TRUE(StatusLine().statusHelpShown);
  EXPECT_EQ(Row(24), legend1);
  EXPECT_EQ(Row(25), legend2);
  ExpectStatusAttribute();

  fake.PressExtended(platform::scan::kHome);
  fake.TypeLocal("y");
  EXPECT_EQ(DoorGetKey(), 'y');
  EXPECT_EQ(Row(24), details24);
  EXPECT_EQ(Row(25), details25);
}

// The notice stands between the level and the time left in either view, through redraws, and
// leaves nothing of itself when it goes.
TEST_F(StatusLineTest, ANoticeStandsInEitherViewAndGoesWithoutATrace) {
  StartRemote(115200);
  Session().timeLimit = 60;
  for (bool legend : {false, true}) {
    SCOPED_TRACE(legend ? "legend" : "details");
    StatusLine().statusHelpShown = legend;
    DrawStatusLine(true);
    const std::string row24 = Row(24), row25 = Row(25);
    SetStatusNotice("Chat soon");
    std::string expected = row25;
    expected.replace(29, 36, "Chat soon" + std::string(27, ' '));
    EXPECT_EQ(Row(25), expected);
    DrawStatusLine(false);
    EXPECT_EQ(Row(25), expected);
    EXPECT_EQ(Row(24), row24);
    SetStatusNotice("");
    EXPECT_EQ(Row(24), row24);
    EXPECT_EQ(Row(25), row25);
    ExpectStatusAttribute();
  }
  EXPECT_EQ(Sent(), "");
}

TEST_F(StatusLineTest, F6AndF7MoveTheLimitByFiveWithoutBounds) {
  Session().timeLimit = 3;
  fake.PressExtended(platform::scan::kF7);
  fake.PressExtended(platform::scan::kF7);
  fake.PressExtended(platform::scan::kF6);
  fake.TypeLocal("k");
  EXPECT_EQ(DoorGetKey(), 'k');
  EXPECT_EQ(Session().timeLimit, 8);
  EXPECT_EQ(Row(25).substr(65, 14), "Time Left :  8");
}

// Drawn without a clear (a key wait, F6 and F7 draw so), a shorter number leaves no digit of a
// longer one: each number field is drawn at its full width, up to the next field or column 80.
TEST_F(StatusLineTest, AShorterNumberLeavesNoDigitOfALongerOne) {
  struct Case {
    const char* name;
    int16_t timeLimit, securityLevel;
    int64_t usedMs;
    int16_t laterTimeLimit, laterSecurityLevel;
  } cases[] = {
      // DOOR32.SYS giving the time left in seconds, then the door's own three minutes
      {"SecondsThenMinutes", 15180, 110, 0, 3, 110},
      {"FourDigitsThenThree", 1003, 110, 0, 998, 110},
      {"MinusThenPlus", 5, 110, 125 * 60'000, 300, 110},
      {"LongerLevel", 60, -32768, 0, 60, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Session().startMonotonicMs = fake.MonotonicMs();
    fake.Advance(c.usedMs);
    Session().timeLimit = c.timeLimit;
    Session().securityLevel = c.securityLevel;
    DrawStatusLine(true);
    Session().timeLimit = c.laterTimeLimit;
    Session().securityLevel = c.laterSecurityLevel;
    DrawStatusLine(false);
    const std::string row24 = Row(24), row25 = Row(25);
    DrawStatusLine(true);
    EXPECT_EQ(row24, Row(24));
    EXPECT_EQ(row25, Row(25));
  }
}

TEST_F(StatusLineTest, F6AndF7InEitherViewLeaveOnlyTheRightDigits) {
  for (bool legend : {false, true}) {
    SCOPED_TRACE(legend ? "legend" : "details");
    SetUp();
    Session().timeLimit = 1003;
    DrawStatusLine(true);
    if (legend) fake.PressExtended(platform::scan::kHome);
    fake.PressExtended(platform::scan::kF6);
    if (legend) fake.PressExtended(platform::scan::kHome);
    fake.TypeLocal("k");
    EXPECT_EQ(DoorGetKey(), 'k');
    EXPECT_EQ(Row(25).substr(65), "Time Left :998 ");
    fake.PressExtended(platform::scan::kF7);
    fake.TypeLocal("k");
    EXPECT_EQ(DoorGetKey(), 'k');
    EXPECT_EQ(Row(25).substr(65), "Time Left :1003");
  }
}

TEST_F(StatusLineTest, DrawingLeavesTheDoorsWindowCursorAndColour) {
  fake.console.GotoXY(10, 5);
  fake.console.SetTextAttr(0x1E);
  fake.console.SetCursorShape(0x0D0E);
  DrawStatusLine(true);
  EXPECT_EQ(fake.console.WindowTop(), 1);
  EXPECT_EQ(fake.console.WindowBottom(), 23);
  EXPECT_EQ(fake.console.WhereX(), 10);
  EXPECT_EQ(fake.console.WhereY(), 5);
  EXPECT_EQ(fake.console.TextAttr(), 0x1E);
  EXPECT_EQ(fake.console.CursorShape(), 0x0D0E);
}

TEST_F(StatusLineTest, TheCursorShapeIsReadOnceAndGivenBack) {
  fake.console.SetCursorShape(0x0D0E);
  HideCursor();
  EXPECT_EQ(fake.console.CursorShape(), 0x2000);
  ShowCursor();
  EXPECT_EQ(fake.console.CursorShape(), 0x0D0E);
  fake.console.SetCursorShape(0x0001);  // as a shell might leave it
  ShowCursor();
  EXPECT_EQ(fake.console.CursorShape(), 0x0D0E);
}

TEST_F(StatusLineTest, ALongNameStaysOnItsRow) {
  Session().userName = std::string(100, 'N');
  DrawStatusLine(true);
  EXPECT_EQ(Row(24).substr(1, 64), std::string(64, 'N'));
  EXPECT_EQ(Row(24).substr(65), "Time On  :   0 ");
  EXPECT_EQ(Row(25).substr(1, 19), "Security Level: 110");
}

// A redraw with nothing new is skipped; one over status rows, a window or a cursor shape that
// something else changed meanwhile still puts the status line's back.
TEST_F(StatusLineTest, ARedrawRepairsWhatWasChangedSinceTheLastOne) {
  DrawStatusLine(true);
  const std::string row24 = Row(24), row25 = Row(25);
  const uint16_t shape = fake.console.CursorShape();
  DrawStatusLine(false);
  EXPECT_EQ(Row(24), row24);
  fake.console.SetWindow(1, 1, 80, 25);
  fake.console.GotoXY(70, 25);
  fake.console.Write("XY");
  fake.console.SetCursorShape(0x0001);
  DrawStatusLine(false);
  EXPECT_EQ(Row(24), row24);
  EXPECT_EQ(Row(25), row25);
  EXPECT_EQ(fake.console.WindowBottom(), 23);
  EXPECT_EQ(fake.console.CursorShape(), shape);
  fake.console.SetCursorShape(0x0001);
  DrawStatusLine(false);
  EXPECT_EQ(fake.console.CursorShape(), shape);
  Session().userName = "Grace Hopper";
  DrawStatusLine(false);
  EXPECT_EQ(Row(24).substr(0, 14), " Grace Hopper ");
  fake.Advance(120'000);
  DrawStatusLine(false);
  EXPECT_EQ(Row(24).substr(65), "Time On  :   2 ");
}

// Cells stored straight into the screen memory over the status rows (a screen block restored)
// are found as a write through the console is.
TEST_F(StatusLineTest, ARedrawRepairsCellsStoredStraightIntoTheScreen) {
  DrawStatusLine(true);
  const std::string row24 = Row(24);
  auto& cells = fake.console.MutableCells();
  cells[(23 * 80 + 1) * 2] = 'X';
  DrawStatusLine(false);
  EXPECT_EQ(Row(24), row24);
}

// Each key wait shows what changed since the one before, wherever the change came from: the
// minutes as they pass between two waits, a field the door or a hot key changed, rows that
// something wrote over; and nothing is drawn when nothing changed.
TEST_F(StatusLineTest, EachKeyWaitShowsWhatChangedSinceTheLastOne) {
  // The fake clock runs on from case to case: the time fields are read back against it.
  const auto timeOn = [] { return "Time On  : " + Width3(MinutesUsed()); };
  const auto timeLeft = [] { return "Time Left :" + Width3(MinutesLeft()); };
  struct Case {
    const char* what;
    std::function<void(test_support::FakePlatform&)> change;
    int row, column;
    std::function<std::string()> text;
  } cases[] = {
      {"two minutes pass", [](auto& f) { f.Advance(120'000); }, 24, 66, timeOn},
      {"the time left falls", [](auto& f) { f.Advance(60'000); }, 25, 66, timeLeft},
      {"the limit changes", [](auto&) { Session().timeLimit = 90; }, 25, 66, timeLeft},
      {"the level changes", [](auto&) { Session().securityLevel = 20; }, 25, 2,
       [] { return std::string("Security Level: 20 "); }},
      {"the name changes", [](auto&) { Session().userName = "Grace"; }, 24, 1,
       [] { return std::string(" Grace "); }},
      {"F6", [](auto& f) { f.PressExtended(platform::scan::kF6); }, 25, 66, timeLeft},
      {"Home", [](auto& f) { f.PressExtended(platform::scan::kHome); }, 24, 2,
       [] { return std::string("[F6] Take"); }},
      {"a notice", [](auto&) { StatusLine().notice = "Paging"; }, 25, 30,
       [] { return std::string("Paging "); }},
      {"rows written over",
       [](auto& f) {
         f.console.SetWindow(1, 1, 80, 25);
         f.console.GotoXY(2, 24);
         f.console.Write("XXXX");
         f.console.SetWindow(1, 1, 80, 23);
       },
       24, 2, [] { return std::string("Ada Lovelace"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Session().timeLimit = 400;
    fake.TypeLocal("k");
    ASSERT_EQ(DoorGetKey(), 'k');
    const std::string row24 = Row(24), row25 = Row(25);
    fake.TypeLocal("k");
    ASSERT_EQ(DoorGetKey(), 'k');
    EXPECT_EQ(Row(24), row24);
    EXPECT_EQ(Row(25), row25);
    c.change(fake);
    const std::string before = Row(c.row);
    fake.TypeLocal("k");
    ASSERT_EQ(DoorGetKey(), 'k');
    const std::string text = c.text();
    EXPECT_EQ(Row(c.row).substr(c.column - 1, text.size()), text);
    EXPECT_NE(Row(c.row), before);
  }
}

}  // namespace
}  // namespace doorkit
