// Screen blocks in whole-screen coordinates, and the repaint of a saved screen to both sides.
#include "doorkit/comms/screen_image.hpp"

#include <gtest/gtest.h>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace doorkit {
namespace {

// Checks that block save and restore work in whole-screen coordinates, and that a repaint sends
// each side the right bytes. The tests build an image with Filled and Put, send it through
// Repaint, and judge either the raw bytes the caller was sent or the cells of the local console.
// Where a terminal emulator is built in, the sent bytes are also fed to it, in the order they were
// sent, and its screen is compared cell by cell with the expected image.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class ScreenImageTest : public test_support::DoorTest {
 protected:
  // Coordinates are 1-based and not range-checked, so callers must stay within 80 by 25. Column 80
  // of row 23 gives (22 * 80 + 79) * 2 = 3678, the character byte, with its attribute at 3679.
  static void Put(ScreenImage& image, int x, int y, char c, uint8_t attr) {
    int at = ((y - 1) * 80 + (x - 1)) * 2;
    image[at] = static_cast<uint8_t>(c);
    image[at + 1] = attr;
  }
  // Fills all 25 rows although a repaint stops in row 23, so any row sent too many shows up in the
  // byte count.
  static ScreenImage Filled(char c, uint8_t attr) {
    ScreenImage image{};
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) Put(image, x, y, c, attr);
    }
    return image;
  }
  // Counts only sequences that begin with a reset, which leaves cursor moves out of the total.
  static int ColourSequences(const std::string& sent) {
    int n = 0;
    for (auto at = sent.find("\x1b[0;"); at != std::string::npos;
         at = sent.find("\x1b[0;", at + 1)) {
      ++n;
    }
    return n;
  }
  // RepaintScreen expects a freshly cleared screen. The first Sent() discards the bytes of that
  // clear, so the result holds the repaint alone.
  std::string Repaint(const ScreenImage& image) {
    DoorClearScreen();
    Sent();
    RepaintScreen(image, image);
    return Sent();
  }
};

TEST_F(ScreenImageTest, BlocksUseWholeScreenCoordinatesAndLeaveCursorAndColour) {
  auto& cells = fake.console.MutableCells();
  // Steps of 7 make neighbouring cells and rows differ, so a copy from a wrong offset cannot match
  // by chance.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(i * 7);
  fake.console.GotoXY(5, 6);
  fake.console.SetTextAttr(0x1E);
  // The window is rows 1-23, yet row 24 and column 80 are reached.
  uint8_t saved[3 * 2 * 2] = {};
  SaveScreenBlock(78, 23, 80, 24, saved);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      // The same place as column 78, row 23, counted from 0: the first cell is at (22 * 80 + 77) *
      // 2 = 3674.
      int at = ((22 + row) * 80 + 77 + col) * 2;
      EXPECT_EQ(saved[(row * 3 + col) * 2], cells[at]);
      EXPECT_EQ(saved[(row * 3 + col) * 2 + 1], cells[at + 1]);
    }
  }
  const uint8_t back[4] = {'A', 0x4F, 'B', 0x70};
  RestoreScreenBlock(1, 25, 2, 25, back);
  EXPECT_EQ(fake.console.CharAt(1, 25), 'A');
  EXPECT_EQ(fake.console.AttrAt(1, 25), 0x4F);
  EXPECT_EQ(fake.console.CharAt(2, 25), 'B');
  EXPECT_EQ(fake.console.WhereX(), 5);
  EXPECT_EQ(fake.console.WhereY(), 6);
  EXPECT_EQ(fake.console.TextAttr(), 0x1E);
}

TEST_F(ScreenImageTest, ARectangleOffTheScreenCopiesNothing) {
  uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto before = fake.console.Cells();
  // In turn: left of column 1, past column 80, below row 25, and left greater than right. None
  // would need more than the buffer's 8 bytes.
  for (auto [l, t, r, b] : {std::array{0, 1, 2, 1}, {79, 1, 81, 1}, {1, 25, 2, 26}, {3, 1, 2, 1}}) {
    SaveScreenBlock(l, t, r, b, buffer);
    RestoreScreenBlock(l, t, r, b, buffer);
  }
  EXPECT_TRUE(std::equal(buffer, buffer + 8, expected));
  EXPECT_EQ(fake.console.Cells(), before);
}

TEST_F(ScreenImageTest, WithoutAnsiOnlyTheCharactersOfRows1To23AreSent) {
  StartRemote();
  Session().ansiEnabled = false;
  ScreenImage image = Filled('x', 0x1E);
  Put(image, 1, 1, 'a', 0x4F);
  std::string sent = Repaint(image);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  // 22 full rows and 78 columns of row 23 make 1838 bytes, with no line ends between rows.
  EXPECT_EQ(sent.size(), 22u * 80 + 78);
  EXPECT_EQ(sent.front(), 'a');
}

TEST_F(ScreenImageTest, ColourSequencesOnlyWhereTheAttributeChanges) {
  StartRemote();
  struct Case {
    const char* name;
    uint8_t firstAttr;  // of the first three cells
    uint8_t restAttr;
    int sequences;
  };
  // The repaint starts with 0 as the last attribute sent and carries it from row to row. Leading
  // black cells therefore cost no sequence, and a single attribute costs one for the whole screen.
  for (const Case& c :
       {Case{"one attribute", 0x1E, 0x1E, 1}, Case{"black at the start", 0x00, 0x1E, 1},
        Case{"two attributes", 0x4F, 0x1E, 2}, Case{"all black", 0x00, 0x00, 0}}) {
    ScreenImage image = Filled('x', c.restAttr);
    for (int x = 1; x <= 3; ++x) Put(image, x, 1, 'y', c.firstAttr);
    std::string sent = Repaint(image);
    EXPECT_EQ(ColourSequences(sent), c.sequences) << c.name;
  }
  // Cells of attribute 0 at the start come out in the colour set before the repaint.
  ScreenImage image = Filled('x', 0x00);
  // Yellow 14 on blue 1 is attribute 0x1E, the value expected below.
  DoorSetColour(14, 1);
  Repaint(image);
  EXPECT_EQ(fake.console.AttrAt(1, 1), 0x1E);
}

TEST_F(ScreenImageTest, TheLastTwoCellsOfRow23AreNotRepainted) {
  ScreenImage image = Filled('x', 0x07);
  Put(image, 79, 23, 'L', 0x07);
  Put(image, 80, 23, 'L', 0x07);
  Repaint(image);
  EXPECT_EQ(Row(22), std::string(80, 'x'));
  EXPECT_EQ(Row(23), std::string(78, 'x') + "  ");
  // Resting just after column 78 shows that the cursor neither wrapped nor scrolled the window.
  EXPECT_EQ(fake.console.WhereX(), 79);
  EXPECT_EQ(fake.console.WhereY(), 23);
}

#ifdef PARLEYBOX_HAVE_VTERM
TEST_F(ScreenImageTest, TheCallersTerminalShowsTheImageAfterAClear) {
  StartRemote();
  test_support::VtermScreen terminal;
  ScreenImage image = Filled(' ', 0x07);
  const char* words[] = {"red on blue", "yellow", "blink"};
  const uint8_t attrs[] = {0x14, 0x0E, 0xCF};
  for (int i = 0; i < 3; ++i) {
    // The words start at column 10 of rows 3, 12 and 21.
    for (int x = 0; words[i][x] != 0; ++x) Put(image, 10 + x, 3 + i * 9, words[i][x], attrs[i]);
  }
  // The caller's cursor is elsewhere when the clear comes: the repaint must still start home.
  DoorGotoXY(40, 20);
  DoorPrint("old text");
  // The terminal must get the old text and cursor position first, or it would already be at home
  // with nothing to clear.
  terminal.Feed(Sent());
  terminal.Feed(Repaint(image));
  platform::Console expected;
  expected.MutableCells() = image;
  // Row 23 is left out of the comparison because its last two cells are never sent.
  EXPECT_EQ(test_support::CellDifferences(fake.console, terminal, 1, 22),
            std::vector<std::string>{});
  EXPECT_EQ(test_support::CellDifferences(expected, terminal, 1, 22), std::vector<std::string>{});
}

// Lines written for the sysop alone are on the local screen only, before the repaint and after.
TEST_F(ScreenImageTest, EachSideIsRepaintedFromItsOwnScreen) {
  StartRemote();
  test_support::VtermScreen terminal;
  DoorGotoXY(1, 1);
  DoorPrintLine("Both see this");
  LocalConsoleWrite("Sysop, Press F10 to Chat");
  DoorGotoXY(1, 3);
  DoorSetColour(14, 1);
  DoorPrint("and this");
  terminal.Feed(Sent());
  ScreenImage local{};
  // Both images must be taken before the clear below wipes the screens they come from.
  SaveScreenBlock(1, 1, 80, 25, local.data());
  ScreenImage caller = CallerView().Cells();
  EXPECT_EQ(test_support::CellDifferences(CallerView().Screen(), terminal, 1, 22),
            std::vector<std::string>{});
  DoorClearScreen();
  RepaintScreen(local, caller);
  terminal.Feed(Sent());
  EXPECT_EQ(RowTrimmed(2), "Sysop, Press F10 to Chat");
  // Row 2 is blank for the caller; Trimmed turns all spaces into an empty string because npos + 1
  // wraps to 0.
  EXPECT_EQ(Trimmed(terminal.Row(2)), "");
  EXPECT_EQ(Trimmed(terminal.Row(1)), "Both see this");
  EXPECT_EQ(Trimmed(terminal.Row(3)), "and this");
  platform::Console expected;
  expected.MutableCells() = caller;
  EXPECT_EQ(test_support::CellDifferences(expected, terminal, 1, 22), std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace doorkit
