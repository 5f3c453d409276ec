// A picture as cells (a character and one of six colours), the panel, box and shadow that every
// picture is built from, and the composition of its rows into pieces for the door's output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doorkit/text.hpp"

// Everything here but SendPieces is constexpr: a picture that holds no call's data is composed
// while the door is compiled (FreezePieces), and a start pays only for sending it.
namespace screens {

enum class PictureColour : uint8_t { kFrame, kField, kBright, kDark, kText, kKey };

namespace canvas_detail {

struct ColourEntry {
  uint8_t attribute;
  std::string_view sequence;
};

// Indexed by PictureColour.
inline constexpr ColourEntry kColours[] = {
    {0x78, "\x1b[0;1;30;47m"},  // frame: dark grey on light grey
    {0x48, "\x1b[0;1;30;41m"},  // field: dark grey on red
    {0x7F, "\x1b[0;1;47m"},     // bright: bright white on light grey
    {0x70, "\x1b[0;30;47m"},    // dark: black on light grey
    {0x71, "\x1b[0;34;47m"},    // text: blue on light grey
    {0x79, "\x1b[0;1;34;47m"},  // key: light blue on light grey
};

}  // namespace canvas_detail

// The PC attribute a colour gives, and the sequence that selects it.
constexpr uint8_t AttributeOf(PictureColour colour) {
  return canvas_detail::kColours[static_cast<int>(colour)].attribute;
}
constexpr std::string_view SequenceOf(PictureColour colour) {
  return canvas_detail::kColours[static_cast<int>(colour)].sequence;
}

struct PictureCell {
  uint8_t character = ' ';
  PictureColour colour = PictureColour::kFrame;
};

class PictureCanvas {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 23;

  // Positions are 1-based, column first; a position off the canvas is ignored.
  constexpr void Put(int x, int y, uint8_t character, PictureColour colour) {
    if (OnCanvas(x, y)) cells_[y - 1][x - 1] = PictureCell{character, colour};
  }
  // Writes the CP437 text from column x on.
  constexpr void PutText(int x, int y, std::string_view text, PictureColour colour) {
    for (char c : text) Put(x++, y, static_cast<uint8_t>(c), colour);
  }
  constexpr void Fill(int x1, int x2, int y, uint8_t character, PictureColour colour) {
    for (int x = x1; x <= x2; ++x) Put(x, y, character, colour);
  }
  constexpr const std::optional<PictureCell>& At(int x, int y) const {
    return OnCanvas(x, y) ? cells_[y - 1][x - 1] : kNoCell;
  }

  // The frame-coloured panel from column left to right and row top to bottom, red field inside.
  constexpr void Panel(int left, int right, int top, int bottom);
  // A box whose border runs from column a to b and row t to u: bright top and left edges, dark
  // right and bottom ones, the inside in the given colour.
  constexpr void Box(int a, int b, int t, int u, PictureColour inside = PictureColour::kDark);

  // The rows that hold any cell.
  constexpr int FirstRow() const {
    for (int y = 1; y <= kRows; ++y) {
      if (RowUsed(y)) return y;
    }
    return 0;
  }
  constexpr int LastRow() const {
    for (int y = kRows; y >= 1; --y) {
      if (RowUsed(y)) return y;
    }
    return 0;
  }

 private:
  static constexpr std::optional<PictureCell> kNoCell{};

  static constexpr bool OnCanvas(int x, int y) {
    return x >= 1 && x <= kColumns && y >= 1 && y <= kRows;
  }
  constexpr bool RowUsed(int y) const {
    for (const auto& c : cells_[y - 1]) {
      if (c) return true;
    }
    return false;
  }

  std::array<std::array<std::optional<PictureCell>, kColumns>, kRows> cells_{};
};

constexpr void PictureCanvas::Panel(int left, int right, int top, int bottom) {
  using namespace doorkit;  // the _cp suffix
  const auto frame = PictureColour::kFrame;
  const uint8_t lowerHalf = "▄"_cp[0], upperHalf = "▀"_cp[0];
  const uint8_t leftHalf = "▌"_cp[0], rightHalf = "▐"_cp[0];
  Put(left, top, ' ', frame);
  Fill(left + 1, right - 1, top, lowerHalf, frame);
  Put(right, top, ' ', frame);
  for (int y = top + 1; y < bottom; ++y) {
    Put(left, y, ' ', frame);
    Put(left + 1, y, leftHalf, frame);
    Fill(left + 2, right - 2, y, ' ', PictureColour::kField);
    Put(right - 1, y, rightHalf, frame);
    Put(right, y, ' ', frame);
  }
  Put(left, bottom, ' ', frame);
  Fill(left + 1, right - 1, bottom, upperHalf, frame);
  Put(right, bottom, ' ', frame);
}

constexpr void PictureCanvas::Box(int a, int b, int t, int u, PictureColour inside) {
  using namespace doorkit;  // the _cp suffix
  const auto bright = PictureColour::kBright, dark = PictureColour::kDark;
  const uint8_t horizontal = "─"_cp[0], vertical = "│"_cp[0];
  Put(a, t, "┌"_cp[0], bright);
  Fill(a + 1, b - 1, t, horizontal, bright);
  Put(b, t, "┐"_cp[0], dark);
  for (int y = t + 1; y < u; ++y) {
    Put(a, y, vertical, bright);
    Fill(a + 1, b - 1, y, ' ', inside);
    Put(b, y, vertical, dark);
  }
  Put(a, u, "└"_cp[0], bright);
  Fill(a + 1, b - 1, u, horizontal, dark);
  Put(b, u, "┘"_cp[0], dark);
}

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

namespace canvas_detail {

inline constexpr std::string_view kGreyBackground = "\x1b[47m";
inline constexpr std::string_view kBlackBackground = "\x1b[40m";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kPictureEnd = "\x1b[40m\x1b[0m\x1b[255D";

// CUF: n columns to the right.
constexpr doorkit::Text CursorRight(int n) {
  doorkit::Text digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
    n /= 10;
  } while (n > 0);
  return "\x1b[" + digits + "C";
}

// Builds the pieces of one picture while tracking the colour the terminal is in, so that a colour
// is only sent when it changes. The colour is unknown until the first full sequence.
class Composer {
 public:
  constexpr explicit Composer(std::vector<doorkit::Text>& out) : out_(out) {}

  constexpr void StartRow(const doorkit::Text& prefix, std::optional<uint8_t> colourAfterPrefix) {
    piece_ = prefix;
    if (colourAfterPrefix) colour_ = colourAfterPrefix;
  }

  // One cell at column x; splits the row there when asked to, or when the piece would grow past
  // the limit.
  constexpr void Cell(int x, const PictureCell& cell, bool split) {
    std::string_view colour = ColourChange(cell.colour);
    if (split || piece_.size() + colour.size() + 1 + kPictureEnd.size() > kPieceLimit) {
      ContinueRow(x);
      colour = ColourChange(cell.colour);
    }
    piece_ += colour;
    piece_ += static_cast<char>(cell.character);
    colour_ = AttributeOf(cell.colour);
  }

  constexpr void Skip(int columns) { piece_ += CursorRight(columns); }

  constexpr void EndRow(bool last) {
    piece_ += last ? kPictureEnd : kBlackBackground;
    BlackBackground();
    out_.push_back(piece_);
    piece_.clear();
  }

 private:
  constexpr std::string_view ColourChange(PictureColour colour) const {
    uint8_t want = AttributeOf(colour);
    if (colour_ == want) return {};
    // The foreground is already right: only the background has to turn grey.
    if (colour_ && (*colour_ & 0x0F) == (want & 0x0F) && (want >> 4) == 7) {
      return kGreyBackground;
    }
    return SequenceOf(colour);
  }

  // The line end after ESC[A comes back to column 1 of this row, in the colour in force now.
  constexpr void ContinueRow(int x) {
    piece_ += kBlackBackground;
    piece_ += kUp;
    BlackBackground();
    out_.push_back(piece_);
    piece_ = CursorRight(x - 1);
  }

  constexpr void BlackBackground() {
    if (colour_) colour_ = static_cast<uint8_t>(*colour_ & 0x0F);
  }

  std::vector<doorkit::Text>& out_;
  doorkit::Text piece_;
  std::optional<uint8_t> colour_;
};

}  // namespace canvas_detail

// The picture's pieces: all but the last go out with a line end, the last without one.
constexpr std::vector<doorkit::Text> ComposePieces(const PictureCanvas& canvas,
                                                   const RowStyle& style) {
  using canvas_detail::CursorRight;
  std::vector<doorkit::Text> pieces;
  if (style.blankFirstRow) pieces.emplace_back(canvas_detail::kBlackBackground);
  canvas_detail::Composer composer(pieces);
  const int first = canvas.FirstRow(), last = canvas.LastRow();
  for (int y = first; y <= last && first > 0; ++y) {
    int left = 1;
    while (left <= PictureCanvas::kColumns && !canvas.At(left, y)) ++left;
    int right = PictureCanvas::kColumns;
    while (right >= left && !canvas.At(right, y)) --right;

    bool bold = style.boldBeforeMargin && !(style.bareFirstRow && y == first);
    doorkit::Text prefix = bold ? "\x1b[0;1m" : "";
    if (left > 1 && left <= right) prefix += CursorRight(left - 1);
    composer.StartRow(prefix, bold ? std::optional<uint8_t>(0x0F) : std::nullopt);

    int skipped = 0;
    for (int x = left; x <= right; ++x) {
      const auto& cell = canvas.At(x, y);
      if (!cell) {
        ++skipped;
        continue;
      }
      if (skipped > 0) composer.Skip(skipped);
      skipped = 0;
      composer.Cell(x, *cell, x == style.splitColumn && x > left);
    }
    composer.EndRow(y == last);
  }
  return pieces;
}

// A picture's pieces composed at compile time: their bytes one after the other, and where each
// one ends.
template <std::size_t Bytes, std::size_t Count>
struct FrozenPieces {
  std::array<char, Bytes> bytes{};
  std::array<std::size_t, Count> ends{};
};

#if defined(__clang__)
// clang (the fuzzing and clang-tidy builds) cannot constant-evaluate libstdc++'s strings: there
// the pieces are composed while the program starts, the same bytes.
#define PARLEYBOX_FROZEN_PIECES const
template <typename Compose>
std::vector<doorkit::Text> FreezePieces(Compose compose) {
  return compose();
}
#else
// Declares pieces that FreezePieces gives.
#define PARLEYBOX_FROZEN_PIECES constexpr
// The pieces that compose() gives, frozen; compose is a lambda without captures that returns
// ComposePieces(...) of a picture known at compile time.
template <typename Compose>
consteval auto FreezePieces(Compose compose) {
  constexpr std::size_t kCount = Compose{}().size();
  constexpr std::size_t kBytes = [] {
    std::size_t n = 0;
    for (const auto& piece : Compose{}()) n += piece.size();
    return n;
  }();
  FrozenPieces<kBytes, kCount> frozen;
  std::size_t at = 0, i = 0;
  for (const auto& piece : compose()) {
    for (char c : piece) frozen.bytes[at++] = c;
    frozen.ends[i++] = at;
  }
  return frozen;
}
#endif

// Writes the pieces to both sides.
void SendPieces(const std::vector<doorkit::Text>& pieces);
void SendPieces(std::string_view bytes, std::span<const std::size_t> ends);
template <std::size_t Bytes, std::size_t Count>
void SendPieces(const FrozenPieces<Bytes, Count>& pieces) {
  SendPieces(std::string_view(pieces.bytes.data(), Bytes), pieces.ends);
}

}  // namespace screens
