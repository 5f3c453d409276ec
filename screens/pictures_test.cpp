// The pictures: each one checked cell by cell against its geometry, and against what a real
// terminal of 80 columns makes of the same bytes.
#include "screens/pictures.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/vterm_screen.hpp"

namespace screens {
namespace {

using namespace doorkit;  // the _cp suffix

// Draws the pictures on the fake console and checks them cell by cell; the bytes of the ANSI ones
// are also replayed in libvterm. A test clears the screen, calls Sent to take away what went out
// before, draws, and calls Sent again, so the second string holds the picture alone. Pieces cuts
// that string at its line ends for ExpectPiecesFit. The constants are attribute bytes with the
// background in the high half and the foreground in the low one, so 0x71 is blue on light grey.
constexpr uint8_t kFrame = 0x78, kField = 0x48, kBright = 0x7F, kDark = 0x70, kText = 0x71,
                  kKey = 0x79;

std::string Repeat(std::string_view cp437, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += cp437;
  return s;
}

class PicturesTest : public test_support::DoorTest {
 protected:
  // The base SetUp comes first because it resets the state that StartRemote fills in. Without an
  // open line Sent would return an empty string, and the checks on the bytes would have nothing to
  // look at.
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
  }

  // The screen as each picture's caller leaves it: cleared in white, and for the menus a header
  // on row 1.
  void ClearedScreen(bool withHeader) {
    DoorSetColour(15, 0);
    DoorClearScreen();
    if (withHeader) DoorPrintLine("                 ParleyBox v1.2 header");
  }

  // Checks that the cells from column x on row y hold the CP437 text in one attribute.
  void ExpectRun(int x, int y, std::string_view cp437, uint8_t attr) {
    for (std::size_t i = 0; i < cp437.size(); ++i) {
      int cx = x + static_cast<int>(i);
      SCOPED_TRACE(testing::Message() << "cell " << cx << "," << y);
      EXPECT_EQ(fake.console.CharAt(cx, y), static_cast<uint8_t>(cp437[i]));
      EXPECT_EQ(fake.console.AttrAt(cx, y), attr);
    }
  }

  // The frame of a panel, and the corners of its red field (which boxes and shadows never hide).
  void ExpectPanel(int l, int r, int t, int b) {
    int inner = r - l - 1;
    ExpectRun(l, t, " " + Repeat("▄"_cp, inner) + " ", kFrame);
    ExpectRun(l, b, " " + Repeat("▀"_cp, inner) + " ", kFrame);
    for (int y = t + 1; y < b; ++y) {
      ExpectRun(l, y, " ▌"_cp, kFrame);
      ExpectRun(r - 1, y, "▐ "_cp, kFrame);
    }
    for (int y : {t + 1, b - 1}) {
      ExpectRun(l + 2, y, " ", kField);
      ExpectRun(r - 2, y, " ", kField);
    }
  }

  // The top and left edges are bright, the right and bottom ones dark. Of the corners, the lower
  // left goes with the left edge and the upper right with the right edge.
  void ExpectBox(int a, int b, int t, int u) {
    int inner = b - a - 1;
    ExpectRun(a, t, std::string("┌"_cp) + Repeat("─"_cp, inner), kBright);
    ExpectRun(b, t, "┐"_cp, kDark);
    for (int y = t + 1; y < u; ++y) {
      ExpectRun(a, y, "│"_cp, kBright);
      ExpectRun(b, y, "│"_cp, kDark);
      // Only the background is compared, since the foreground of the blanks differs: the menus
      // have kDark there and the song list kBright.
      EXPECT_EQ(fake.console.AttrAt(a + 1, y) >> 4, 7) << "inside at row " << y;
    }
    ExpectRun(a, u, "└"_cp, kBright);
    ExpectRun(a + 1, u, Repeat("─"_cp, inner) + std::string("┘"_cp), kDark);
  }

  void ExpectShadow(int column, int first, int last, int bottomRow, int bottomFrom) {
    for (int y = first; y <= last; ++y) ExpectRun(column, y, "█"_cp, kField);
    ExpectRun(bottomFrom, bottomRow, Repeat("▀"_cp, column - bottomFrom + 1), kField);
  }

  void ExpectMenuLine(int row, int column, char key, std::string_view label) {
    ExpectRun(column, row, "<", kDark);
    ExpectRun(column + 1, row, std::string(1, key), kKey);
    ExpectRun(column + 2, row, "> - ", kDark);
    std::string padded(label);
    // Blanks pad the label to column 56, because those cells must have the text colour too: 19
    // cells for a line that starts at column 32, 23 for one at column 28.
    padded.resize(56 - (column + 6) + 1, ' ');
    ExpectRun(column + 6, row, padded, kText);
  }

  // A menu-box row without a line: light grey inside, nothing written.
  void ExpectEmptyMenuRow(int row) { ExpectRun(24, row, std::string(33, ' '), kDark); }

  // Feeds everything the caller got to libvterm and compares rows 1-23 with the local screen.
  void ExpectTerminalAgrees(const std::string& sent) {
#ifdef PARLEYBOX_HAVE_VTERM
    test_support::VtermScreen terminal;
    terminal.Feed(sent);
    auto differences = test_support::CellDifferences(fake.console, terminal, 1, 23);
    // The message is put together only when the check fails, so front is never called on an empty
    // list.
    EXPECT_TRUE(differences.empty())
        << differences.size() << " cells differ, first " << differences.front();
#else
    (void)sent;
    // The skip returns from this helper alone, so in the menu test the remaining cases still have
    // their cells checked.
    GTEST_SKIP() << "libvterm not available";
#endif
  }

  // The pieces of a picture as they went out: each line end comes with the colour reset before
  // it and the colour restored after it.
  static std::vector<std::string> Pieces(const std::string& sent) {
    static const std::regex kRestore("^\x1b\\[0(;[0-9]+)*m");
    const std::string lineEnd = "\x1b[0;37;40m\r\n";
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = sent.find(lineEnd, start);
      std::string piece = sent.substr(start, end == std::string::npos ? end : end - start);
      // The first piece follows no line end, so it has no restored colour to strip. In later ones
      // just the one sequence at the start goes; the picture's own colours after it stay.
      if (!pieces.empty())
        piece = std::regex_replace(piece, kRestore, "", std::regex_constants::format_first_only);
      pieces.push_back(piece);
      if (end == std::string::npos) return pieces;
      start = end + lineEnd.size();
    }
  }

  // A piece that is continued ends by moving the cursor up, so the line end after it comes back to
  // the same row and the next piece counts as one more in that row. The last piece has no line
  // end: it resets the colours and moves left 255 columns, which stops at column 1.
  static void ExpectPiecesFit(const std::vector<std::string>& pieces) {
    int piecesInRow = 1;
    for (const std::string& p : pieces) {
      EXPECT_LE(p.size(), 255u);
      bool continues = p.ends_with("\x1b[40m\x1b[A");
      piecesInRow = continues ? piecesInRow + 1 : 1;
      EXPECT_LE(piecesInRow, 3) << "a row of more than three pieces";
    }
    EXPECT_TRUE(pieces.back().ends_with("\x1b[40m\x1b[0m\x1b[255D"));
  }
};

// The rows in lines and emptyRows together make up 5 to 12, the inside of the upper box, so each
// row there is checked. The lambdas can fill draw, a plain function pointer, because they capture
// nothing.
struct MenuCase {
  const char* name;
  void (*draw)();
  std::vector<std::pair<int, char>> lines;  // row, key
  std::vector<int> emptyRows;
  int column;
};

TEST_F(PicturesTest, MenuPictures) {
  const std::vector<MenuCase> cases = {
      {"privileged",
       [] { MainMenuPicture(true); },
       {{6, 'C'}, {8, 'E'}, {9, '?'}, {10, 'Q'}},
       {5, 7, 11, 12},
       32},
      {"caller",
       [] { MainMenuPicture(false); },
       {{7, 'C'}, {9, '?'}, {10, 'Q'}},
       {5, 6, 8, 11, 12},
       32},
      {"editor",
       EditorMenuPicture,
       {{5, 'A'}, {6, 'B'}, {7, 'C'}, {8, 'D'}, {9, 'E'}, {10, 'F'}, {11, '?'}, {12, 'Q'}},
       {},
       28},
  };
  const std::map<char, std::string_view> labels32 = {
      {'C', "Chat with"}, {'E', "Edit Settings"}, {'?', "This Menu"}, {'Q', "Quit to"}};
  const std::map<char, std::string_view> labels28 = {
      {'A', "Toggle Open/Close"}, {'B', "Toggle Restriction"},   {'C', "Change Password"},
      {'D', "Change ChatSong"},   {'E', "Change Edit SecLevel"}, {'F', "Change Minutes Allowed"},
      {'?', "This Menu"},         {'Q', "Quit to Main"}};
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearedScreen(true);
    std::string before = Sent();
    c.draw();
    std::string sent = Sent();

    EXPECT_EQ(RowTrimmed(1), "                 ParleyBox v1.2 header");
    ExpectPanel(18, 62, 2, 19);
    ExpectBox(23, 57, 4, 13);
    ExpectBox(23, 57, 15, 17);
    for (int y = 4; y <= 17; ++y) {
      // Row 14 lies between the boxes and holds the lower shadow of the first, so it has no side
      // columns.
      if (y == 14) continue;
      ExpectRun(22, y, " ", kFrame);
      ExpectRun(58, y, " ", kDark);
    }
    ExpectRun(59, 4, "▄"_cp, kField);
    ExpectShadow(59, 5, 13, 14, 23);
    ExpectRun(59, 15, "▄"_cp, kField);
    ExpectShadow(59, 16, 17, 18, 23);
    ExpectRun(31, 16, "»»"_cp, kDark);
    ExpectRun(22, 14, " ", kField);
    for (auto [row, key] : c.lines) {
      // C and Q have different labels in the main and the editor menu, so the column picks the
      // map; at throws on a key without a label.
      ExpectMenuLine(row, c.column, key, (c.column == 32 ? labels32 : labels28).at(key));
    }
    for (int row : c.emptyRows) ExpectEmptyMenuRow(row);

    auto pieces = Pieces(sent);
    ExpectPiecesFit(pieces);
    // Only the top row goes without the bold reset before its margin.
    EXPECT_TRUE(pieces.front().starts_with("\x1b[17C\x1b[0;1;30;47m"));
    ExpectTerminalAgrees(before + sent);
  }
}

TEST_F(PicturesTest, SongListInAnsi) {
  ClearedScreen(false);
  std::string before = Sent();
  SongListPicture();
  std::string sent = Sent();

  EXPECT_EQ(RowTrimmed(1), "");
  ExpectPanel(1, 79, 2, 20);
  ExpectBox(5, 75, 4, 18);
  ExpectShadow(76, 5, 18, 19, 7);
  // Cells just outside the shadow: its lower edge starts at column 7 and, unlike in the menus, no
  // half block stands beside the box's top row.
  ExpectRun(5, 19, "  ", kField);
  ExpectRun(76, 4, " ", kField);
  // titleWidth is what the canvas leaves for a title: columns 14 to 41 make 28 cells, 49 to 74
  // make 26.
  struct Entry {
    int row, column, titleWidth;
    const char* number;
    const char* title;
  };
  // The samples take in the first and last row of both columns and the three titles that
  // SongListTitle words itself. Song 17 is fourth in the right column, hence row 8.
  for (const Entry& e : std::vector<Entry>{
           {5, 7, 28, " 1", "Sweet Child 'o Mine"},
           {6, 7, 28, " 2", "Ambulance Siren"},
           {14, 7, 28, "10", "Hail the Gang's All Here"},
           {17, 7, 28, "13", "Cradle Song"},
           {5, 42, 26, "14", "Pomp and Circumstance"},
           {8, 42, 26, "17", "Ruler of the Queens Navee"},
           {15, 42, 26, "24", "The Whistler and His Boy"},
           {17, 42, 26, "26", "Yellow Rose of Texas"},
       }) {
    SCOPED_TRACE(e.number);
    ExpectRun(e.column, e.row, "< ", kBright);
    ExpectRun(e.column + 2, e.row, std::string(e.number) + " ", kKey);
    ExpectRun(e.column + 5, e.row, "> ", kBright);
    std::string title = e.title;
    title.resize(e.titleWidth, ' ');
    ExpectRun(e.column + 7, e.row, title, kText);
  }
  ExpectRun(6, 10, " ", kBright);

  auto pieces = Pieces(sent);
  ExpectPiecesFit(pieces);
  EXPECT_EQ(pieces.front(), "\x1b[40m");
  // A piece that goes on with only the background sequence draws in the foreground put back after
  // the line end: within a title, blue on light grey.
  static const std::regex kGreyOnly("^\x1b\\[([0-9]+)C\x1b\\[47m");
  int greyOnly = 0;
  int row = 1;
  for (const std::string& p : pieces) {
    std::smatch m;
    if (std::regex_search(p, m, kGreyOnly)) {
      int x = std::stoi(m[1]) + 1;
      // The foreground must equal that of the cell to the left: after a 0x71 cell, 0x01 with the
      // grey background gives 0x71 again.
      EXPECT_EQ(fake.console.AttrAt(x, row), (fake.console.AttrAt(x - 1, row) & 0x0F) | 0x70);
      if (fake.console.AttrAt(x, row) == kText) ++greyOnly;
    }
    // A piece that ends with the cursor going up is followed by more of the same row, so the row
    // number stands still.
    if (!p.ends_with("\x1b[A")) ++row;
  }
  // Without this the loop would pass even if no piece had begun that way.
  EXPECT_GT(greyOnly, 0);
  ExpectTerminalAgrees(before + sent);
}

TEST_F(PicturesTest, SongListPlain) {
  Session().ansiEnabled = false;
  ClearedScreen(false);
  Sent();
  SongListPicture();
  EXPECT_EQ(RowTrimmed(3),
            "       <  1 > Sweet Child 'o Mine          < 14 > Pomp and Circumstance");
  EXPECT_EQ(RowTrimmed(4), "       <  2 > Ringing Phone                < 15 > Oh Susannah");
  EXPECT_EQ(RowTrimmed(15),
            "       < 13 > Cradle Song                  < 26 > Yellow Rose of Texas");
  EXPECT_EQ(RowTrimmed(16), "");
  EXPECT_EQ(fake.console.WhereY(), 16);
  EXPECT_EQ(fake.console.WhereX(), 1);
  EXPECT_EQ(Sent().find('\x1b'), std::string::npos);
}

TEST_F(PicturesTest, TitleScreenInAnsi) {
  ClearedScreen(false);
  std::string before = Sent();
  TitleScreen();
  std::string sent = Sent();

  EXPECT_EQ(RowTrimmed(1), "");
  ExpectPanel(15, 66, 2, 17);
  ExpectBox(19, 62, 4, 15);
  ExpectShadow(63, 5, 15, 16, 20);
  ExpectRun(63, 4, " ", kField);
  std::string credit(kCreditLine);
  credit.resize(61 - 26 + 1, ' ');
  ExpectRun(26, 14, credit, kFrame);
  ExpectRun(48, 11, "v1.2", kBright);
  // The logo keeps to its rows and columns; the rest of the box is empty.
  int logoCells = 0;
  for (int y = 5; y <= 13; ++y) {
    for (int x = 20; x <= 61; ++x) {
      bool version = y == 11 && x >= 48 && x <= 51;
      if (version || fake.console.CharAt(x, y) == ' ') continue;
      ++logoCells;
      EXPECT_TRUE(y <= 12 && x >= 25 && x <= 56) << "logo at " << x << "," << y;
      EXPECT_EQ(fake.console.AttrAt(x, y), kDark) << x << "," << y;
    }
  }
  // An empty box would pass the loop, so a least number of cells is asked for.
  EXPECT_GT(logoCells, 40);
  // Where the pause prompt that follows goes.
  EXPECT_EQ(fake.console.WhereX(), 34);
  EXPECT_EQ(fake.console.WhereY(), 20);
  EXPECT_TRUE(sent.ends_with("\x1b[20;34H")) << "the caller's cursor goes there too";
  // The pieces end where the cursor goes to row 11, column 48, for the version; what follows is
  // not part of the composed picture.
  ExpectPiecesFit(Pieces(sent.substr(0, sent.find("\x1b[11;48H"))));
  ExpectTerminalAgrees(before + sent);
}

TEST_F(PicturesTest, TitleScreenPlainShowsTheSameCharacters) {
  ClearedScreen(false);
  TitleScreen();
  std::vector<std::string> ansiRows;
  for (int y = 2; y <= 17; ++y) ansiRows.push_back(Row(y).substr(0, 65));

  Session().ansiEnabled = false;
  ClearedScreen(false);
  // Drops the ANSI drawing's bytes, whose escapes would make the last check fail.
  Sent();
  TitleScreen();
  for (int y = 2; y <= 17; ++y) EXPECT_EQ(Row(y).substr(0, 65), ansiRows[y - 2]) << "row " << y;
  EXPECT_EQ(Row(11).substr(47, 4), "v1.2");
  // The pause prompt that follows goes after 33 blanks on row 21.
  EXPECT_EQ(fake.console.WhereX(), 34);
  EXPECT_EQ(fake.console.WhereY(), 21);
  EXPECT_EQ(Sent().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace screens
