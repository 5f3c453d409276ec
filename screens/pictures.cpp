// The title screen, the two main menus, the editor's menu and the song list.
#include "screens/pictures.hpp"

#include <array>
#include <string>
#include <utility>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/session/door_session.hpp"
#include "screens/picture_canvas.hpp"
#include "screens/song_titles.hpp"

namespace screens {

using doorkit::Text;
using namespace doorkit;  // the _cp suffix

namespace {

using C = PictureColour;

// Lays each picture out on a PictureCanvas, turns the canvas into pieces with ComposePieces and
// sends those to the caller. The pieces of the menus and the title are frozen at compile time,
// while the song list is composed each time it is shown. The version is not on the title canvas:
// both title paths add it at kVersionColumn and kVersionRow. Without ANSI the title is read back
// from the same canvas as rows of characters, and the song list comes from a table of ready lines.
constexpr std::string_view kVersion = "v1.2";

bool Ansi() {
  return doorkit::Session().ansiEnabled;
}

// Draws the upright part down to lastRow, then the lower edge on bottomRow, whose last cell is the
// corner under the column. Both ends of the lower run are drawn, so 23 to 59 gives 37 cells.
constexpr void Shadow(PictureCanvas& canvas, int column, int firstRow, int lastRow, int bottomRow,
                      int bottomFrom) {
  for (int y = firstRow; y <= lastRow; ++y) canvas.Put(column, y, "█"_cp[0], C::kField);
  canvas.Fill(bottomFrom, column, bottomRow, "▀"_cp[0], C::kField);
}

// ---- The menus -------------------------------------------------------------------------------

// A menu box with the light grey column on each side and a shadow that starts half a row down.
constexpr void MenuBox(PictureCanvas& canvas, int top, int bottom) {
  canvas.Box(23, 57, top, bottom);
  for (int y = top; y <= bottom; ++y) {
    canvas.Put(22, y, ' ', C::kFrame);
    canvas.Put(58, y, ' ', C::kDark);
  }
  // The half block fills only the lower half of its cell, so the full blocks have to begin one row
  // further down, at top + 1.
  canvas.Put(59, top, "▄"_cp[0], C::kField);
  Shadow(canvas, 59, top + 1, bottom, bottom + 1, 23);
}

constexpr void MenuLine(PictureCanvas& canvas, int row, int column, char key,
                        std::string_view label) {
  canvas.Put(column, row, '<', C::kDark);
  canvas.Put(column + 1, row, static_cast<uint8_t>(key), C::kKey);
  canvas.PutText(column + 2, row, "> - ", C::kDark);
  // Blanks up to column 56, the last one inside the box, come first and the label goes over them,
  // so the rest of the line carries the text colour. The other order would wipe the label.
  canvas.Fill(column + 6, 56, row, ' ', C::kText);
  canvas.PutText(column + 6, row, label, C::kText);
}

constexpr PictureCanvas MenuCanvas() {
  PictureCanvas canvas;
  canvas.Panel(18, 62, 2, 19);
  MenuBox(canvas, 4, 13);
  MenuBox(canvas, 15, 17);
  canvas.PutText(31, 16, "»»"_cp, C::kDark);
  return canvas;
}

// Rows below the top one reset the bold before the move to the panel's left edge; the top row
// starts with the move itself.
constexpr RowStyle kMenuRows{.boldBeforeMargin = true, .bareFirstRow = true};

constexpr PictureCanvas MainMenuCanvas(bool withEditor) {
  PictureCanvas canvas = MenuCanvas();
  if (withEditor) {
    MenuLine(canvas, 6, 32, 'C', "Chat with");
    MenuLine(canvas, 8, 32, 'E', "Edit Settings");
    MenuLine(canvas, 9, 32, '?', "This Menu");
    MenuLine(canvas, 10, 32, 'Q', "Quit to");
  } else {
    MenuLine(canvas, 7, 32, 'C', "Chat with");
    MenuLine(canvas, 9, 32, '?', "This Menu");
    MenuLine(canvas, 10, 32, 'Q', "Quit to");
  }
  return canvas;
}

// Eight lines take up rows 5 to 12, all that the upper box has inside; a ninth would overwrite its
// bottom border. They start at column 28 because the longest label, 22 characters, then ends in
// column 55, where a start at 32 would carry it past the border at 57.
constexpr PictureCanvas EditorMenuCanvas() {
  constexpr std::array<std::pair<char, std::string_view>, 8> kLines = {{
      {'A', "Toggle Open/Close"},
      {'B', "Toggle Restriction"},
      {'C', "Change Password"},
      {'D', "Change ChatSong"},
      {'E', "Change Edit SecLevel"},
      {'F', "Change Minutes Allowed"},
      {'?', "This Menu"},
      {'Q', "Quit to Main"},
  }};
  PictureCanvas canvas = MenuCanvas();
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    MenuLine(canvas, 5 + static_cast<int>(i), 28, kLines[i].first, kLines[i].second);
  }
  return canvas;
}

// The menus hold nothing of the call either.
PARLEYBOX_FROZEN_PIECES auto kCallerMenuPieces =
    FreezePieces([] { return ComposePieces(MainMenuCanvas(false), kMenuRows); });
PARLEYBOX_FROZEN_PIECES auto kEditorCallerMenuPieces =
    FreezePieces([] { return ComposePieces(MainMenuCanvas(true), kMenuRows); });
PARLEYBOX_FROZEN_PIECES auto kEditorMenuPieces =
    FreezePieces([] { return ComposePieces(EditorMenuCanvas(), kMenuRows); });

// ---- The title screen ------------------------------------------------------------------------

// The name in double lines over a single-line rule, "Box" in single lines; the version goes to
// the right of "Box" once the picture is drawn.
constexpr std::array<std::string_view, 8> kLogo = {
    "    ╔═╗ ╔═╗ ╔═╗ ╦   ╔══ ╦ ╦"_cp, "    ╠═╝ ╠═╣ ╠╦╝ ║   ╠═  ╚╦╝"_cp,
    "    ╩   ╩ ╩ ╩╚═ ╩═╝ ╚══  ╩"_cp,  "    ───────────────────────"_cp,
    "           ┌┐  ┌─┐ ┐ ┌"_cp,      "           ├┴┐ │ │  ┼"_cp,
    "           └─┘ └─┘ ┘ └"_cp,      "════════════════════════════════"_cp,
};
// The widest logo line has 32 characters and so covers columns 25 to 56, and the eight lines fill
// rows 5 to 12.
constexpr int kLogoLeft = 25, kLogoTop = 5;
// Row 11 is the last row of "Box", which ends in column 46, so one blank column stands before the
// version.
constexpr int kVersionColumn = 48, kVersionRow = 11;

constexpr PictureCanvas TitleCanvas() {
  PictureCanvas canvas;
  canvas.Panel(15, 66, 2, 17);
  canvas.Box(19, 62, 4, 15);
  Shadow(canvas, 63, 5, 15, 16, 20);
  for (std::size_t i = 0; i < kLogo.size(); ++i) {
    int y = kLogoTop + static_cast<int>(i);
    for (std::size_t k = 0; k < kLogo[i].size(); ++k) {
      auto c = static_cast<uint8_t>(kLogo[i][k]);
      if (c != ' ') canvas.Put(kLogoLeft + static_cast<int>(k), y, c, C::kDark);
    }
  }
  canvas.Fill(26, 61, 14, ' ', C::kFrame);
  canvas.PutText(26, 14, kCreditLine, C::kFrame);
  return canvas;
}

// The title holds nothing of the call: its pieces are composed once, here, at compile time.
PARLEYBOX_FROZEN_PIECES auto kTitlePieces =
    FreezePieces([] { return ComposePieces(TitleCanvas(), RowStyle{.blankFirstRow = true}); });

// Reads the canvas rather than a copy of the text, so that both forms stay alike. Column 66 is
// left out, as it holds just the blank right edge of the panel.
void PlainTitleScreen() {
  PictureCanvas canvas = TitleCanvas();
  DoorPrintLine("");
  for (int y = 2; y <= 17; ++y) {
    Text line(65, ' ');
    for (int x = 1; x <= 65; ++x) {
      if (const auto& cell = canvas.At(x, y)) line[x - 1] = static_cast<char>(cell->character);
    }
    if (y == kVersionRow) line.replace(kVersionColumn - 1, kVersion.size(), kVersion);
    DoorPrintLine(line);
  }
  for (int i = 0; i < 3; ++i) DoorPrintLine("");
  DoorPrint(Text(33, ' '));
}

// ---- The song list ---------------------------------------------------------------------------

Text TwoDigits(int n) {
  return (n < 10 ? " " : "") + std::to_string(n);
}

// The brackets and the number take seven cells, which leaves 28 cells for a title between columns
// 7 and 41 and 26 between 42 and 74. PutText is given no limit, so a title has to fit by itself.
void SongEntry(PictureCanvas& canvas, int row, int column, int titleEnd, int song) {
  canvas.PutText(column, row, "< ", C::kBright);
  canvas.PutText(column + 2, row, TwoDigits(song) + " ", C::kKey);
  canvas.PutText(column + 5, row, "> ", C::kBright);
  canvas.Fill(column + 7, titleEnd, row, ' ', C::kText);
  canvas.PutText(column + 7, row, SongListTitle(song), C::kText);
}

PictureCanvas SongListCanvas() {
  PictureCanvas canvas;
  canvas.Panel(1, 79, 2, 20);
  canvas.Box(5, 75, 4, 18, C::kBright);
  Shadow(canvas, 76, 5, 18, 19, 7);
  for (int i = 0; i < 13; ++i) {
    // Numbers run down each column: row 5 holds songs 1 and 14, row 17 holds 13 and 26.
    SongEntry(canvas, 5 + i, 7, 41, i + 1);
    SongEntry(canvas, 5 + i, 42, 74, i + 14);
  }
  return canvas;
}

// Ready lines with wording of their own: a title changed in the table behind SongListTitle does
// not change here.
constexpr std::array<std::string_view, 13> kPlainSongLines = {
    "       <  1 > Sweet Child 'o Mine          < 14 > Pomp and Circumstance",
    "       <  2 > Ringing Phone                < 15 > Oh Susannah",
    "       <  3 > Popeye                       < 16 > Peter and the Wolf",
    "       <  4 > Monty Python                 < 17 > Ruler of the Queens Navee",
    "       <  5 > Battle Hymn of the Republic  < 18 > The Syncopated Clock",
    "       <  6 > Little Brown Jug             < 19 > Turkey in the Straw",
    "       <  7 > Colt 45                      < 20 > Volga Boatman's Song",
    "       <  8 > A Bicycle Built for Two      < 21 > Dragnet",
    "       <  9 > Hail to the Chief            < 22 > The Irish Washerwoman",
    "       < 10 > Hail the Gang's All Here     < 23 > Pop Goes the Weasel",
    "       < 11 > Sailor's Hornpipe            < 24 > The Whistler and His Boy",
    "       < 12 > Looney Tunes                 < 25 > Tit-Willow",
    "       < 13 > Cradle Song                  < 26 > Yellow Rose of Texas",
};

}  // namespace

void TitleScreen() {
  if (!Ansi()) {
    PlainTitleScreen();
    return;
  }
  SendPieces(kTitlePieces);
  DoorGotoXY(kVersionColumn, kVersionRow);
  DoorSetColour(15, 7);  // white on grey
  DoorPrint(kVersion);
  DoorGotoXY(34, 20);
}

void MainMenuPicture(bool withEditor) {
  if (withEditor) {
    SendPieces(kEditorCallerMenuPieces);
  } else {
    SendPieces(kCallerMenuPieces);
  }
}

void EditorMenuPicture() {
  SendPieces(kEditorMenuPieces);
}

void SongListPicture() {
  if (Ansi()) {
    // SongListTitle is not constexpr, so these pieces cannot be frozen like the others. The blank
    // first row stands where the menus have their header.
    SendPieces(ComposePieces(
        SongListCanvas(),
        RowStyle{.boldBeforeMargin = false, .blankFirstRow = true, .splitColumn = 30}));
    return;
  }
  // Two blank lines put the first songs on row 3 of a cleared screen.
  DoorPrintLine("");
  DoorPrintLine("");
  for (std::string_view line : kPlainSongLines) DoorPrintLine(line);
}

}  // namespace screens
