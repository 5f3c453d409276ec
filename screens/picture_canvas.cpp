// Building pictures cell by cell and composing their rows into pieces.
#include "screens/picture_canvas.hpp"

#include <string>

#include "doorkit/comms/door_output.hpp"

namespace screens {

using doorkit::Text;
using namespace doorkit;  // the _cp suffix

namespace {

struct ColourEntry {
  uint8_t attribute;
  std::string_view sequence;
};

// Indexed by PictureColour.
constexpr ColourEntry kColours[] = {
    {0x78, "\x1b[0;1;30;47m"},  // frame: dark grey on light grey
    {0x48, "\x1b[0;1;30;41m"},  // field: dark grey on red
    {0x7F, "\x1b[0;1;47m"},     // bright: bright white on light grey
    {0x70, "\x1b[0;30;47m"},    // dark: black on light grey
    {0x71, "\x1b[0;34;47m"},    // text: blue on light grey
    {0x79, "\x1b[0;1;34;47m"},  // key: light blue on light grey
};

constexpr std::string_view kGreyBackground = "\x1b[47m";
constexpr std::string_view kBlackBackground = "\x1b[40m";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kPictureEnd = "\x1b[40m\x1b[0m\x1b[255D";

const std::optional<PictureCell> kNoCell;

bool OnCanvas(int x, int y) {
  return x >= 1 && x <= PictureCanvas::kColumns && y >= 1 && y <= PictureCanvas::kRows;
}

Text CursorRight(int n) {
  return "\x1b[" + std::to_string(n) + "C";
}

// Builds the pieces of one picture while tracking the colour the terminal is in, so that a colour
// is only sent when it changes. The colour is unknown until the first full sequence.
class Composer {
 public:
  explicit Composer(std::vector<Text>& out) : out_(out) {}

  void StartRow(const Text& prefix, std::optional<uint8_t> colourAfterPrefix) {
    piece_ = prefix;
    if (colourAfterPrefix) colour_ = colourAfterPrefix;
  }

  // One cell at column x; splits the row there when asked to, or when the piece would grow past
  // the limit.
  void Cell(int x, const PictureCell& cell, bool split) {
    Text colour = ColourChange(cell.colour);
    if (split || piece_.size() + colour.size() + 1 + kPictureEnd.size() > kPieceLimit) {
      ContinueRow(x);
      colour = ColourChange(cell.colour);
    }
    piece_ += colour;
    piece_ += static_cast<char>(cell.character);
    colour_ = AttributeOf(cell.colour);
  }

  void Skip(int columns) { piece_ += CursorRight(columns); }

  void EndRow(bool last) {
    piece_ += last ? kPictureEnd : kBlackBackground;
    BlackBackground();
    out_.push_back(piece_);
    piece_.clear();
  }

 private:
  Text ColourChange(PictureColour colour) const {
    uint8_t want = AttributeOf(colour);
    if (colour_ == want) return {};
    // The foreground is already right: only the background has to turn grey.
    if (colour_ && (*colour_ & 0x0F) == (want & 0x0F) && (want >> 4) == 7) {
      return Text(kGreyBackground);
    }
    return Text(SequenceOf(colour));
  }

  // The line end after ESC[A comes back to column 1 of this row, in the colour in force now.
  void ContinueRow(int x) {
    piece_ += kBlackBackground;
    piece_ += kUp;
    BlackBackground();
    out_.push_back(piece_);
    piece_ = CursorRight(x - 1);
  }

  void BlackBackground() {
    if (colour_) colour_ = static_cast<uint8_t>(*colour_ & 0x0F);
  }

  std::vector<Text>& out_;
  Text piece_;
  std::optional<uint8_t> colour_;
};

}  // namespace

uint8_t AttributeOf(PictureColour colour) {
  return kColours[static_cast<int>(colour)].attribute;
}

std::string_view SequenceOf(PictureColour colour) {
  return kColours[static_cast<int>(colour)].sequence;
}

void PictureCanvas::Put(int x, int y, uint8_t character, PictureColour colour) {
  if (OnCanvas(x, y)) cells_[y - 1][x - 1] = PictureCell{character, colour};
}

void PictureCanvas::PutText(int x, int y, std::string_view text, PictureColour colour) {
  for (char c : text) Put(x++, y, static_cast<uint8_t>(c), colour);
}

void PictureCanvas::Fill(int x1, int x2, int y, uint8_t character, PictureColour colour) {
  for (int x = x1; x <= x2; ++x) Put(x, y, character, colour);
}

const std::optional<PictureCell>& PictureCanvas::At(int x, int y) const {
  return OnCanvas(x, y) ? cells_[y - 1][x - 1] : kNoCell;
}

void PictureCanvas::Panel(int left, int right, int top, int bottom) {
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

void PictureCanvas::Box(int a, int b, int t, int u, PictureColour inside) {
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

int PictureCanvas::FirstRow() const {
  for (int y = 1; y <= kRows; ++y) {
    for (const auto& c : cells_[y - 1]) {
      if (c) return y;
    }
  }
  return 0;
}

int PictureCanvas::LastRow() const {
  for (int y = kRows; y >= 1; --y) {
    for (const auto& c : cells_[y - 1]) {
      if (c) return y;
    }
  }
  return 0;
}

std::vector<Text> ComposePieces(const PictureCanvas& canvas, const RowStyle& style) {
  std::vector<Text> pieces;
  if (style.blankFirstRow) pieces.emplace_back(kBlackBackground);
  Composer composer(pieces);
  const int first = canvas.FirstRow(), last = canvas.LastRow();
  for (int y = first; y <= last && first > 0; ++y) {
    int left = 1;
    while (left <= PictureCanvas::kColumns && !canvas.At(left, y)) ++left;
    int right = PictureCanvas::kColumns;
    while (right >= left && !canvas.At(right, y)) --right;

    bool bold = style.boldBeforeMargin && !(style.bareFirstRow && y == first);
    Text prefix = bold ? "\x1b[0;1m" : "";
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

void SendPieces(const std::vector<Text>& pieces) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      doorkit::DoorPrintLine(pieces[i]);
    } else {
      doorkit::DoorPrint(pieces[i]);
    }
  }
}

}  // namespace screens
