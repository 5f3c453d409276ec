// The screen painter: the bytes of a few cells, and whole frames read back through libvterm.
#include "platform/screen/screen_painter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/charset/cp437.hpp"
#include "test_support/vterm_screen.hpp"

namespace platform {
namespace {

TEST(SgrForAttribute, PcColoursAsAnsiColours) {
  EXPECT_EQ(SgrForAttribute(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(SgrForAttribute(0x1E), "\x1b[0;93;44m");    // yellow on blue
  EXPECT_EQ(SgrForAttribute(0x70), "\x1b[0;30;47m");    // the status line
  EXPECT_EQ(SgrForAttribute(0x4C), "\x1b[0;91;41m");    // light red on red
  EXPECT_EQ(SgrForAttribute(0x06), "\x1b[0;33;40m");    // brown
  EXPECT_EQ(SgrForAttribute(0x8B), "\x1b[0;96;40;5m");  // blinking light cyan
}

TEST(ScreenPainter, FirstFrameClearsAndDrawsEverything) {
  Console console;
  console.SetTextAttr(0x1E);
  console.Write("A");
  ScreenPainter painter;
  std::string frame = painter.Paint(console, 80, 25);
  EXPECT_EQ(frame.rfind("\x18\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;93;44mA\x1b[0;37;40m ", 0), 0u) << frame;
  // 2000 cells, each at least one byte.
  EXPECT_GT(frame.size(), 2000u);
}

TEST(ScreenPainter, OnlyChangedCellsAreSent) {
  Console console;
  ScreenPainter painter;
  painter.Paint(console, 80, 25);
  EXPECT_EQ(painter.Paint(console, 80, 25), "");

  console.GotoXY(10, 5);
  console.Write("xy");
  // One move, the two glyphs in the pen already set, and the cursor already where it belongs.
  EXPECT_EQ(painter.Paint(console, 80, 25), "\x1b[5;10Hxy");

  console.GotoXY(1, 1);
  EXPECT_EQ(painter.Paint(console, 80, 25), "\x1b[1;1H");
}

TEST(ScreenPainter, ControlBytesShowAsGlyphsNeverAsControls) {
  // What a caller typed lands in the cells as it is; none of it may act on the sysop's terminal.
  Console console;
  console.Write("\x1b[2J\x9b\x0e");
  ScreenPainter painter;
  std::string frame = painter.Paint(console, 80, 25);
  // Some terminals draw the control range's symbols wide, so the next cell is placed afresh.
  std::string expected = "\x1b[0;37;40m";
  AppendUtf8(expected, U'←');
  expected += "\x1b[1;2H[2J";
  AppendUtf8(expected, U'¢');
  AppendUtf8(expected, U'♫');
  EXPECT_NE(frame.find(expected), std::string::npos) << frame;
  // Only our own clear, at the start.
  EXPECT_EQ(frame.find("\x1b[2J", std::string_view("\x18\x1b[0m\x1b[2J").size()),
            std::string::npos);
  EXPECT_EQ(frame.find('\x0e'), std::string::npos);
}

TEST(ScreenPainter, CursorFollowsTheShape) {
  Console console;
  ScreenPainter painter;
  EXPECT_NE(painter.Paint(console, 80, 25).find("\x1b[?25h"), std::string::npos);
  console.SetCursorShape(kCursorHidden);
  EXPECT_EQ(painter.Paint(console, 80, 25), "\x1b[?25l");
  console.SetCursorShape(kCursorNormal);
  EXPECT_EQ(painter.Paint(console, 80, 25), "\x1b[?25h");
}

TEST(ScreenPainter, ResizeRedrawsEverything) {
  Console console;
  ScreenPainter painter;
  painter.Paint(console, 80, 25);
  EXPECT_EQ(painter.Paint(console, 100, 30).rfind("\x18\x1b[0m\x1b[2J", 0), 0u);
  painter.Invalidate();
  EXPECT_EQ(painter.Paint(console, 100, 30).rfind("\x18\x1b[0m\x1b[2J", 0), 0u);
}

#ifdef PARLEYBOX_HAVE_VTERM

// Every byte value in every attribute, with random changes between frames: the terminal must
// end up showing exactly the console, cells and colours.
TEST(ScreenPainter, TerminalShowsTheConsole) {
  Console console;
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    console.MutableCells()[i * 2] = static_cast<uint8_t>(i);
    console.MutableCells()[i * 2 + 1] = static_cast<uint8_t>(i / 7);
  }
  ScreenPainter painter;
  test_support::VtermScreen terminal;
  terminal.FeedUtf8(painter.Paint(console, 80, 25));
  EXPECT_EQ(test_support::CellDifferences(console, terminal, 1, 25), std::vector<std::string>{});

  std::mt19937 random(7);
  for (int frame = 0; frame < 50; ++frame) {
    for (int k = 0; k < 40; ++k) {
      int at = static_cast<int>(random() % (kScreenColumns * kScreenRows));
      console.MutableCells()[at * 2] = static_cast<uint8_t>(random());
      console.MutableCells()[at * 2 + 1] = static_cast<uint8_t>(random());
    }
    console.GotoXY(static_cast<int>(random() % 80) + 1, static_cast<int>(random() % 25) + 1);
    terminal.FeedUtf8(painter.Paint(console, 80, 25));
    ASSERT_EQ(test_support::CellDifferences(console, terminal, 1, 25), std::vector<std::string>{})
        << "frame " << frame;
    ASSERT_EQ(terminal.CursorColumn(), console.CursorColumn());
    ASSERT_EQ(terminal.CursorRow(), console.CursorRow());
  }
}

TEST(ScreenPainter, ControlBytesReadBackAsTheirGlyphs) {
  Console console;
  for (int b = 0; b < 32; ++b) console.Write(b == 7 || b == 8 || b == 10 || b == 13 ? 'x' : b);
  ScreenPainter painter;
  test_support::VtermScreen terminal;
  terminal.FeedUtf8(painter.Paint(console, 80, 25));
  EXPECT_EQ(terminal.CharAt(0x1B + 1, 1), 0x1B);
  EXPECT_EQ(test_support::CellDifferences(console, terminal, 1, 25), std::vector<std::string>{});
}

TEST(ScreenPainter, SmallerTerminalShowsWhatFits) {
  Console console;
  for (int y = 1; y <= 25; ++y) {
    console.GotoXY(1, y);
    for (int x = 1; x <= 79 + (y < 25); ++x)
      console.Write(static_cast<uint8_t>('A' + (x + y) % 26));
  }
  console.GotoXY(70, 20);  // outside what the terminal shows
  ScreenPainter painter;
  test_support::VtermScreen terminal(40, 10);
  terminal.FeedUtf8(painter.Paint(console, 40, 10));
  for (int y = 1; y <= 10; ++y) {
    for (int x = 1; x <= 40; ++x) {
      ASSERT_EQ(terminal.CharAt(x, y), console.CharAt(x, y)) << x << "," << y;
    }
  }
}

TEST(ScreenPainter, LargerTerminalShowsTheScreenAtTheTopLeft) {
  Console console;
  console.SetTextAttr(0x1F);
  console.ClearWindow();
  console.GotoXY(80, 25);
  console.SetTextAttr(0x4E);
  console.SetWindow(1, 1, 80, 24);  // so writing the corner does not scroll the console
  console.GotoXY(80, 24);
  console.Write("z");
  ScreenPainter painter;
  test_support::VtermScreen terminal(100, 30);
  terminal.FeedUtf8(painter.Paint(console, 100, 30));
  EXPECT_EQ(test_support::CellDifferences(console, terminal, 1, 25), std::vector<std::string>{});
  EXPECT_EQ(terminal.CharAt(81, 1), ' ');
  EXPECT_EQ(terminal.AttrAt(81, 1) & 0x70, 0);  // beyond the screen: the terminal's own blank
  EXPECT_EQ(terminal.AttrAt(1, 26) & 0x70, 0);
}

#endif  // PARLEYBOX_HAVE_VTERM

}  // namespace
}  // namespace platform
