// A picture as cells (a character and one of six colours), the panel, box and shadow that every
// picture is built from, and the composition of its rows into pieces for the door's output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "doorkit/text.hpp"

namespace screens {

enum class PictureColour : uint8_t { kFrame, kField, kBright, kDark, kText, kKey };

// The PC attribute a colour gives, and the sequence that selects it.
uint8_t AttributeOf(PictureColour colour);
std::string_view SequenceOf(PictureColour colour);

struct PictureCell {
  uint8_t character = ' ';
  PictureColour colour = PictureColour::kFrame;
};

class PictureCanvas {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 23;

  // Positions are 1-based, column first; a position off the canvas is ignored.
  void Put(int x, int y, uint8_t character, PictureColour colour);
  // Writes the CP437 text from column x on.
  void PutText(int x, int y, std::string_view text, PictureColour colour);
  void Fill(int x1, int x2, int y, uint8_t character, PictureColour colour);
  const std::optional<PictureCell>& At(int x, int y) const;

  // The frame-coloured panel from column left to right and row top to bottom, red field inside.
  void Panel(int left, int right, int top, int bottom);
  // A box whose border runs from column a to b and row t to u: bright top and left edges, dark
  // right and bottom ones, the inside in the given colour.
  void Box(int a, int b, int t, int u, PictureColour inside = PictureColour::kDark);

  // The rows that hold any cell.
  int FirstRow() const;
  int LastRow() const;

 private:
  std::array<std::array<std::optional<PictureCell>, kColumns>, kRows> cells_{};
};

// How the rows of a picture begin.
struct RowStyle {
  // Start each row with ESC[0;1m before skipping the margin.
  bool boldBeforeMargin = true;
  // Leave the ESC[0;1m out on the picture's first row (the menus sit under a header line).
  bool bareFirstRow = false;
  // Begin with a piece that is ESC[40m alone, which leaves row 1 empty.
  bool blankFirstRow = false;
  // Start a new piece at this column of every row that reaches it (0: only where the limit says).
  int splitColumn = 0;
};

// The longest piece this composer makes; any piece of 255 bytes or less would do.
inline constexpr std::size_t kPieceLimit = 160;

// The picture's pieces: all but the last go out with a line end, the last without one.
std::vector<doorkit::Text> ComposePieces(const PictureCanvas& canvas, const RowStyle& style);

// Writes the pieces to both sides.
void SendPieces(const std::vector<doorkit::Text>& pieces);

}  // namespace screens
