// The local screen's cell buffer: window, cursor moves, console write and clearing.
#include "platform/screen/console.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>

namespace platform {
namespace {

// Feeds a Console short byte strings and reads back its cells, cursor, bells and stamp. Row joins
// the characters of one row from one column to another, both included, and leaves attributes to
// AttrAt. Two coordinate systems meet here: GotoXY, WhereX and WhereY count from the window's
// corner, while Row, CharAt, AttrAt, CursorColumn and CursorRow count from the screen's. SetWindow
// also homes the cursor, so a test places the cursor after setting the window.
std::string Row(const Console& console, int y, int from = 1, int to = kScreenColumns) {
  std::string s;
  for (int x = from; x <= to; ++x) s += static_cast<char>(console.CharAt(x, y));
  return s;
}

TEST(Console, StartsBlankInLightGrey) {
  Console console;
  EXPECT_EQ(Row(console, 1), std::string(80, ' '));
  EXPECT_EQ(console.AttrAt(80, 25), 7);
  EXPECT_EQ(console.CursorShape(), kCursorNormal);
}

TEST(Console, WindowMakesCoordinatesRelative) {
  Console console;
  console.SetWindow(11, 5, 20, 8);
  EXPECT_EQ(console.CursorColumn(), 11);
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(console.WhereX(), 1);
  // Window column 3, row 2 is screen column 11 + 3 - 1 = 13, row 5 + 2 - 1 = 6. Two glyphs later
  // the cursor is at screen column 15, which is 5 in the window.
  console.GotoXY(3, 2);
  console.Write("ab");
  EXPECT_EQ(console.CharAt(13, 6), 'a');
  EXPECT_EQ(console.CharAt(14, 6), 'b');
  EXPECT_EQ(console.WhereX(), 5);
  EXPECT_EQ(console.WhereY(), 2);
}

TEST(Console, InvalidWindowIsIgnored) {
  Console console;
  console.SetWindow(1, 1, 80, 23);
  // Each set breaks one limit: left edge under 1, right edge over 80, bottom over 25, left edge
  // past the right one (10 > 9).
  for (auto [x1, y1, x2, y2] : {std::array{0, 1, 80, 23}, std::array{1, 1, 81, 23},
                                std::array{1, 1, 80, 26}, std::array{10, 5, 9, 6}}) {
    console.SetWindow(x1, y1, x2, y2);
    EXPECT_EQ(console.WindowBottom(), 23);
    EXPECT_EQ(console.WindowRight(), 80);
  }
}

TEST(Console, GotoOutsideTheWindowIsIgnored) {
  Console console;
  console.SetWindow(1, 1, 80, 23);
  console.GotoXY(5, 7);
  // Row 24 exists on the screen but not in this window of 23 rows, so it is refused like the rest.
  for (auto [x, y] : {std::pair{81, 1}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 24}}) {
    console.GotoXY(x, y);
    EXPECT_EQ(console.WhereX(), 5) << x << "," << y;
    EXPECT_EQ(console.WhereY(), 7) << x << "," << y;
  }
}

TEST(Console, CarriageReturnGoesToTheWindowsFirstColumn) {
  Console console;
  console.SetWindow(11, 1, 20, 5);
  console.Write("abc\r");
  EXPECT_EQ(console.CursorColumn(), 11);
  EXPECT_EQ(console.CursorRow(), 1);
}

TEST(Console, LineFeedScrollsOnlyTheWindow) {
  Console console;
  console.GotoXY(1, 25);
  // Written while the window is still the whole screen; once it shrinks to three rows, GotoXY
  // cannot reach row 25.
  console.Write("status");
  console.SetWindow(1, 1, 80, 3);
  console.SetTextAttr(0x1E);
  // The three words fill rows 1 to 3, then the last LF scrolls: "two" and "three" move up a row,
  // "one" is lost and row 3 is blanked.
  console.Write("one\r\ntwo\r\nthree\n");
  // LF alone keeps the column; at the last row it scrolls the window up.
  EXPECT_EQ(Row(console, 1, 1, 5), "two  ");
  EXPECT_EQ(Row(console, 2, 1, 5), "three");
  EXPECT_EQ(Row(console, 3, 1, 5), "     ");
  EXPECT_EQ(console.AttrAt(1, 3), 0x1E);  // the new row takes the current attribute
  EXPECT_EQ(console.WhereX(), 6);
  EXPECT_EQ(console.WhereY(), 3);
  EXPECT_EQ(Row(console, 25, 1, 6), "status");
}

TEST(Console, BackspaceMovesLeftWithoutErasing) {
  Console console;
  console.SetWindow(5, 1, 80, 25);
  // The glyphs land in columns 5 and 6 and leave the cursor at 7; BS takes it back to 6, which is
  // 2 in the window.
  console.Write("ab\b");
  EXPECT_EQ(console.WhereX(), 2);
  EXPECT_EQ(console.CharAt(6, 1), 'b');
  console.Write("\b\b\b");  // stops at the window's edge
  EXPECT_EQ(console.WhereX(), 1);
}

TEST(Console, BellIsCountedNotShown) {
  Console console;
  console.Write("\a\a");
  EXPECT_EQ(console.CharAt(1, 1), ' ');
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.TakeBells(), 2);
  EXPECT_EQ(console.TakeBells(), 0);
}

TEST(Console, OtherControlBytesAreGlyphs) {
  Console console;
  console.Write("\x1b\x01");
  EXPECT_EQ(console.CharAt(1, 1), 0x1B);
  EXPECT_EQ(console.CharAt(2, 1), 0x01);
}

TEST(Console, WritingAtTheRightEdgeWraps) {
  Console console;
  console.SetWindow(1, 1, 10, 2);
  console.Write("0123456789A");
  EXPECT_EQ(console.CharAt(10, 1), '9');
  EXPECT_EQ(console.CharAt(1, 2), 'A');
  // These nine glyphs end in column 10 of the bottom row. The wrap is not put off until the next
  // byte: J itself scrolls the window, so row 2 is already blank.
  console.Write("BCDEFGHIJ");  // the last cell of the window scrolls it
  EXPECT_EQ(Row(console, 1, 1, 10), "ABCDEFGHIJ");
  EXPECT_EQ(Row(console, 2, 1, 10), "          ");
  EXPECT_EQ(console.WhereX(), 1);
  EXPECT_EQ(console.WhereY(), 2);
  EXPECT_EQ(console.CharAt(11, 1), ' ');
}

TEST(Console, ClearWindowFillsWithTheAttributeAndHomesTheCursor) {
  Console console;
  // The 2000th glyph scrolls the screen at once, so rows 1 to 24 hold x and row 25 is blank. Row
  // 23, just above the window set next, is still full for the check that clearing stays inside.
  console.Write(std::string(80 * 25, 'x'));
  console.SetWindow(1, 24, 80, 25);
  console.SetTextAttr(0x70);
  console.GotoXY(5, 2);
  console.ClearWindow();
  EXPECT_EQ(Row(console, 24), std::string(80, ' '));
  EXPECT_EQ(console.AttrAt(80, 25), 0x70);
  EXPECT_EQ(console.CharAt(80, 23), 'x');
  EXPECT_EQ(console.AttrAt(80, 23), 7);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 24);
}

TEST(Console, ClearToEndOfLineStopsAtTheWindowAndKeepsTheCursor) {
  Console console;
  console.Write(std::string(80, 'x'));
  console.SetWindow(1, 1, 40, 23);
  console.GotoXY(31, 1);
  console.SetTextAttr(0x4F);
  // Blanks columns 31 to 40, ten cells, and leaves the x on both sides.
  console.ClearToEndOfLine();
  EXPECT_EQ(Row(console, 1, 29, 42), "xx          xx");
  EXPECT_EQ(console.AttrAt(40, 1), 0x4F);
  EXPECT_EQ(console.WhereX(), 31);
}

// A text written whole wraps, scrolls and colours cell for cell as the same bytes written singly,
// in any window and from any column, the right edge and the bottom row included.
TEST(Console, WritingATextWholeIsWritingItByteByByte) {
  // The last window is a single column at the right edge, where every glyph wraps; the third is 10
  // wide, so a start in column 10 is on its edge.
  const std::array<std::array<int, 4>, 4> windows = {
      {{1, 1, 80, 25}, {1, 1, 80, 23}, {11, 5, 20, 8}, {80, 1, 80, 25}}};
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(80);
  for (int round = 0; round < 200; ++round) {
    const auto [x1, y1, x2, y2] = windows[round % windows.size()];
    std::string text;
    for (std::size_t n = random() % 400; text.size() < n;) {
      static constexpr char kBytes[] = "abc\r\n\b\a\x1b\xdb";
      // One byte in three is any value at all; the others come from the nine listed, four of which
      // move the cursor, so runs of glyphs are often cut short. The modulus 9 leaves out the
      // literal's closing NUL.
      text += random() % 3 == 0 ? static_cast<char>(random()) : kBytes[random() % 9];
    }
    const int column = static_cast<int>(random() % 10) + 1;
    Console whole;
    Console single;
    for (Console* c : {&whole, &single}) {
      c->SetWindow(x1, y1, x2, y2);
      // In the one-column window GotoXY ignores any column but 1, and both cursors stay at the top
      // left.
      c->GotoXY(column, 1);
      c->SetTextAttr(0x4F);
    }
    whole.Write(text);
    // Goes through the one-byte Write, which places each glyph by itself, while the text above
    // went through the loop that fills a run per row.
    for (char c : text) single.Write(static_cast<uint8_t>(c));
    ASSERT_EQ(whole.Cells(), single.Cells()) << testing::PrintToString(text);
    ASSERT_EQ(whole.CursorColumn(), single.CursorColumn());
    ASSERT_EQ(whole.CursorRow(), single.CursorRow());
    ASSERT_EQ(whole.TakeBells(), single.TakeBells());
  }
}

// The stamp stands for the window and the cells outside it: what writes inside the window keeps
// it, a moved window or cells handed out for writing give a new one, and no other console's is
// the same but a copy's.
TEST(Console, TheStampChangesWithTheWindowOrTheCellsHandedOut) {
  Console console;
  console.SetWindow(1, 1, 80, 23);
  // Taken after SetWindow, which gives a new stamp itself.
  const uint64_t stamp = console.Stamp();
  console.Write("text\r\n\b\a");
  console.ClearToEndOfLine();
  console.ClearWindow();
  // Thirty line feeds from the top of 23 rows: 22 move the cursor down and 8 scroll.
  for (int i = 0; i < 30; ++i) console.Write("scrolls the window\r\n");
  console.GotoXY(5, 5);
  console.SetTextAttr(0x1F);
  console.SetCursorShape(kCursorHidden);
  EXPECT_EQ(console.Stamp(), stamp);
  const Console copy = console;
  EXPECT_EQ(copy.Stamp(), stamp);
  // The same bounds again still give a new stamp: an accepted SetWindow counts as a move without
  // comparing.
  console.SetWindow(1, 1, 80, 23);
  EXPECT_NE(console.Stamp(), stamp);
  const uint64_t moved = console.Stamp();
  // The call renews the stamp, not the write after it, so code that keeps the reference and writes
  // later leaves the stamp as it was.
  console.MutableCells()[0] = 'x';
  EXPECT_NE(console.Stamp(), moved);
  EXPECT_NE(Console().Stamp(), Console().Stamp());
}

}  // namespace
}  // namespace platform
