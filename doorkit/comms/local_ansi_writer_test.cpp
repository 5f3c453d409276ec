// The local ANSI writer: byte sequences and the cells, cursor and attribute they leave.
#include "doorkit/comms/local_ansi_writer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "doorkit/comms/door_output.hpp"
#include "test_support/door_fixture.hpp"

namespace doorkit {
namespace {

class LocalAnsiWriterTest : public test_support::DoorTest {
 protected:
  // Puts the cursor at (x, y) of the window, then writes the bytes.
  void WriteAt(int x, int y, std::string_view bytes) {
    fake.console.GotoXY(x, y);
    LocalWriter().Write(bytes);
  }
  int X() const { return fake.console.WhereX(); }
  int Y() const { return fake.console.WhereY(); }
};

struct CursorCase {
  const char* bytes;
  int startX, startY;
  int endX, endY;
};

TEST_F(LocalAnsiWriterTest, CursorMovesFollowTheSequences) {
  const CursorCase cases[] = {
      {"\x1b[5;10H", 3, 3, 10, 5},  // CUP row then column
      {"\x1b[7H", 3, 3, 1, 7},      // row alone: column 1
      {"\x1b[H", 3, 3, 1, 1},       // home
      {"\x1b[5;H", 3, 3, 3, 3},     // no column after the ';': nothing moves
      {"\x1b[10A", 4, 3, 4, 3},     // would leave the window: ignored
      {"\x1b[2A", 4, 3, 4, 1},
      {"\x1b[A", 4, 3, 4, 2},
      {"\x1b[255D", 20, 5, 20, 5},  // far left of the window: ignored, not clamped
      {"\x1b[5D", 20, 5, 15, 5},
      {"\x1b[C", 20, 5, 21, 5},
      {"\x1b[3B", 20, 5, 20, 8},
      {"\x1b[30B", 20, 5, 20, 5},  // below row 23
      {"\x1b[257;1H", 20, 5, 20, 5},
      {"\x1b[24;1H", 20, 5, 20, 5},  // the status rows are outside the window
      {"\x1b[s\x1b[10;10H\x1b[u", 6, 4, 6, 4},
      {"\x1b[6n", 6, 4, 6, 4},  // queries have no local effect
      {"\x1b[0K", 6, 4, 6, 4},
      {"\x1b[J", 6, 4, 6, 4},
  };
  for (const CursorCase& c : cases) {
    WriteAt(c.startX, c.startY, c.bytes);
    EXPECT_EQ(X(), c.endX) << testing::PrintToString(c.bytes);
    EXPECT_EQ(Y(), c.endY) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(LocalWriter().Pending().empty());
  }
}

TEST_F(LocalAnsiWriterTest, SelectGraphicRendition) {
  struct Case {
    uint8_t before;
    const char* bytes;
    uint8_t after;
  };
  const Case cases[] = {
      {0x1E, "\x1b[m", 0x1E},           // no parameter: dropped
      {0x1E, "\x1b[0m", 0x07},          // reset
      {0x07, "\x1b[0;1;33;44m", 0x1E},  // yellow on blue
      {0x07, "\x1b[0;5;1;37;44m", 0x9F},
      {0x0F, "\x1b[31m", 0x0C},     // colour keeps the bright bit
      {0x9F, "\x1b[42m", 0xAF},     // background keeps blink and foreground
      {0x07, "\x1b[38;99m", 0x07},  // unknown numbers ignored
  };
  for (const Case& c : cases) {
    fake.console.SetTextAttr(c.before);
    LocalWriter().Write(c.bytes);
    EXPECT_EQ(fake.console.TextAttr(), c.after) << testing::PrintToString(c.bytes);
  }
}

TEST_F(LocalAnsiWriterTest, ControlCharacters) {
  WriteAt(1, 1, "\t|");
  EXPECT_EQ(RowTrimmed(1), "        |");  // TAB in column 1: 8 spaces
  WriteAt(6, 2, "\t|");
  EXPECT_EQ(RowTrimmed(2), "        |");  // in column 6: 3 spaces, to column 9
  WriteAt(1, 3, "ab\b");
  EXPECT_EQ(RowTrimmed(3), "a");  // BS erases
  EXPECT_EQ(X(), 2);
  WriteAt(1, 4, "\b\x7f");
  EXPECT_EQ(X(), 1);  // BS and DEL in column 1 do nothing
  WriteAt(1, 5, std::string_view("a\0b", 3));
  EXPECT_EQ(RowTrimmed(5), "ab");  // NUL not shown
  WriteAt(1, 6, "\x1bx\x1b\x1b[C");
  EXPECT_EQ(RowTrimmed(6), "\x1bx\x1b");  // a lone ESC shows as its glyph
  EXPECT_EQ(X(), 5);
}

TEST_F(LocalAnsiWriterTest, ClearsTheWindowButNotTheStatusRows) {
  fake.console.SetWindow(1, 24, 80, 25);
  fake.console.Write("status");
  fake.console.SetWindow(1, 1, 80, 23);
  WriteAt(1, 10, "text\x1b[2J");
  EXPECT_EQ(RowTrimmed(10), "");
  EXPECT_EQ(RowTrimmed(24), "status");
  EXPECT_EQ(X(), 1);
  EXPECT_EQ(Y(), 1);
  WriteAt(1, 3, "more\f");
  EXPECT_EQ(RowTrimmed(3), "");
  WriteAt(1, 2, "abcdef\x1b[4D\x1b[K");
  EXPECT_EQ(RowTrimmed(2), "ab");
}

TEST_F(LocalAnsiWriterTest, SequencesSplitAcrossCalls) {
  WriteAt(1, 1, "\x1b");
  LocalWriter().Write("[1");
  LocalWriter().Write("2;4");
  EXPECT_EQ(LocalWriter().Pending(), "\x1b[12;4");
  LocalWriter().Write("0H");
  EXPECT_EQ(X(), 40);
  EXPECT_EQ(Y(), 12);
}

TEST_F(LocalAnsiWriterTest, OverlongSequenceStaysBounded) {
  LocalWriter().Write("\x1b[");
  for (int i = 0; i < 1000; ++i) LocalWriter().Write("1;");
  EXPECT_LE(LocalWriter().Pending().size(), 255u);
  LocalWriter().Write("m");
  EXPECT_TRUE(LocalWriter().Pending().empty());
}

// Texts made mostly of what the door sends: glyphs, sequences whole and broken, control bytes.
std::string RandomOutput(std::mt19937& random, std::size_t length) {
  static constexpr std::string_view kPieces[] = {
      "PAUSE",       "\xfe",    "\x1b[",  "\x1b",   "\x1b[0;1;33;44m",
      "\x1b[12;40H", "\x1b[2J", "\x1b[K", "\x1b[s", "\x1b[u",
      "\x1b[3D",     "\x1b[A",  "\x1b[C", "\x1b[B", "0",
      "12",          ";",       "m",      "H",      "J",
      "\r\n",        "\r",      "\n",     "\b",     "\t",
      "\f",          "\x7f",    "\a",     "x",      std::string_view("\0", 1)};
  std::string text;
  while (text.size() < length) {
    if (random() % 64 == 0) {
      // Parameters about as long as the writer keeps: past the bound, the rest go unread.
      text += "\x1b[" + std::string(248 + random() % 10, '0') + "5;10H";
    } else if (random() % 4 == 0) {
      text += static_cast<char>(random());
    } else {
      text += kPieces[random() % std::size(kPieces)];
    }
  }
  return text;
}

// Everything the writer leaves on its console.
struct ConsoleState {
  platform::ScreenCells cells;
  int column, row, bells;
  uint8_t attr;
  std::string pending;
  bool operator==(const ConsoleState&) const = default;
};

ConsoleState StateOf(platform::Console& console, const LocalAnsiWriter& writer) {
  return {console.Cells(),     console.CursorColumn(), console.CursorRow(),
          console.TakeBells(), console.TextAttr(),     std::string(writer.Pending())};
}

// The writer given a text whole, in pieces, or byte by byte leaves the same screen behind: the
// runs it hands the console whole wrap, scroll and colour exactly as single glyphs do.
TEST(LocalAnsiWriterRuns, TextsInRunsLeaveWhatSingleBytesLeave) {
  struct Window {
    int x1, y1, x2, y2;
  };
  const Window windows[] = {{1, 1, 80, 25}, {1, 1, 80, 23}, {1, 24, 80, 25}, {11, 5, 20, 8}};
  std::mt19937 random(28);
  for (int round = 0; round < 400; ++round) {
    const Window& w = windows[round % std::size(windows)];
    const std::string text = RandomOutput(random, random() % 600);
    platform::Console whole;
    platform::Console single;
    for (platform::Console* c : {&whole, &single}) {
      c->SetWindow(w.x1, w.y1, w.x2, w.y2);
      c->SetTextAttr(0x1E);
    }
    LocalAnsiWriter inRuns(whole);
    LocalAnsiWriter byByte(single);
    // Every other text whole, so long sequences too lie in one piece.
    const std::size_t most = round % 2 == 0 ? text.size() + 1 : 90;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min<std::size_t>(text.size() - at, random() % most);
      inRuns.Write(std::string_view(text).substr(at, piece));
      at += piece;
    }
    for (char c : text) byByte.Write(static_cast<uint8_t>(c));
    ASSERT_EQ(StateOf(whole, inRuns), StateOf(single, byByte))
        << "round " << round << ": " << testing::PrintToString(text);
  }
}

// A colour the door sets leaves on the screen what its sequence read byte by byte leaves, from
// any attribute, and inside a sequence left pending it is read as bytes.
TEST(LocalAnsiWriterDoorSequences, AColourSetIsItsSequenceRead) {
  for (int before : {0x00, 0x07, 0x1E, 0x8F, 0xFF}) {
    for (int a = 0; a < 256; ++a) {
      const auto attribute = static_cast<uint8_t>(a);
      const AnsiSequence s = AnsiColourSequence(attribute);
      for (std::string_view pending : {"", "\x1b", "\x1b[", "\x1b[1"}) {
        platform::Console read;
        platform::Console set;
        LocalAnsiWriter reader(read);
        LocalAnsiWriter setter(set);
        for (platform::Console* c : {&read, &set}) c->SetTextAttr(static_cast<uint8_t>(before));
        reader.Write(pending);
        setter.Write(pending);
        for (char c : s.View()) reader.Write(static_cast<uint8_t>(c));
        setter.WriteColour(attribute, s.View());
        ASSERT_EQ(StateOf(set, setter), StateOf(read, reader))
            << before << " " << a << " " << testing::PrintToString(pending);
      }
    }
  }
}

// A cursor position the door sends moves the cursor as its sequence read byte by byte does, for
// places in and out of the window, numbers past what is read, and signs.
TEST(LocalAnsiWriterDoorSequences, ACursorPositionIsItsSequenceRead) {
  const int numbers[] = {-70000, -1, 0, 1, 5, 23, 24, 25, 26, 80, 81, 65535, 65536, 65541};
  for (int column : numbers) {
    for (int row : numbers) {
      const AnsiSequence s = CursorPosition(column, row);
      for (std::string_view pending : {"", "\x1b", "\x1b[", "\x1b[1"}) {
        platform::Console read;
        platform::Console moved;
        LocalAnsiWriter reader(read);
        LocalAnsiWriter mover(moved);
        for (platform::Console* c : {&read, &moved}) {
          c->SetWindow(1, 1, 80, 23);
          c->GotoXY(7, 3);
        }
        reader.Write(pending);
        mover.Write(pending);
        for (char c : s.View()) reader.Write(static_cast<uint8_t>(c));
        mover.WriteCursorPosition(column, row, s.View());
        ASSERT_EQ(StateOf(moved, mover), StateOf(read, reader))
            << column << " " << row << " " << testing::PrintToString(pending);
      }
    }
  }
}

}  // namespace
}  // namespace doorkit
