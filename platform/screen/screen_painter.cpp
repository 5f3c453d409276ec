// The screen painter: a shadow of what the terminal shows, and the few sequences that update it.
#include "platform/screen/screen_painter.hpp"

#include <algorithm>

#include "platform/charset/cp437.hpp"
#include "platform/charset/utf8.hpp"
#include "platform/screen/pc_colours.hpp"

namespace platform {

namespace {

// CAN ends any sequence a cut-off earlier frame may have left open; then reset the pen and
// clear, so the area beyond 80 x 25 shows the terminal's own background.
constexpr std::string_view kFullRedraw = "\x18\x1b[0m\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// CUP -- Cursor Position
void AppendCup(std::string& out, int x, int y) {
  out += "\x1b[";
  AppendNumber(out, y);
  out += ';';
  AppendNumber(out, x);
  out += 'H';
}

}  // namespace

std::string SgrForAttribute(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  AppendNumber(s, (fg < 8 ? 30 : 90) + PcToAnsiColour(fg));
  s += ';';
  AppendNumber(s, 40 + PcToAnsiColour(bg));
  if (attr & 0x80) s += ";5";
  s += 'm';
  return s;
}

void ScreenPainter::MoveTo(std::string& out, int x, int y) {
  if (cursorX_ == x && cursorY_ == y) return;
  AppendCup(out, x, y);
  cursorX_ = x;
  cursorY_ = y;
}

std::string ScreenPainter::CursorHome() const {
  std::string out;
  AppendCup(out, std::min(consoleX_, std::max(columns_, 1)),
            std::min(consoleY_, std::max(rows_, 1)));
  return out;
}

void ScreenPainter::PaintCell(std::string& out, uint8_t ch, uint8_t attr, int x, int y) {
  MoveTo(out, x, y);
  if (pen_ != attr) {
    out += SgrForAttribute(attr);
    pen_ = attr;
  }
  // Every byte, the control range included, is its glyph: nothing on the screen can ever reach
  // the sysop's terminal as a control.
  AppendUtf8(out, Cp437Glyph(ch));
  // In the terminal's last column the cursor waits to wrap, and some terminals draw the symbols
  // of the control range wide: where the cursor is then is not certain.
  bool symbol = ch > 0 && ch < 0x20;
  cursorX_ = x < columns_ && !symbol ? x + 1 : 0;
}

std::string ScreenPainter::Paint(const Console& console, int columns, int rows) {
  if (columns <= 0 || rows <= 0) {
    columns = kScreenColumns;
    rows = kScreenRows;
  }
  std::string out;
  bool full = !valid_ || columns != columns_ || rows != rows_;
  if (full) {
    out += kFullRedraw;
    columns_ = columns;
    rows_ = rows;
    cursorX_ = 0;
    cursorY_ = 0;
    pen_ = -1;
    cursorShown_ = -1;
  }
  const ScreenCells& cells = console.Cells();
  int width = std::min(columns, kScreenColumns);
  int height = std::min(rows, kScreenRows);
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      int at = ((y - 1) * kScreenColumns + (x - 1)) * 2;
      uint8_t ch = cells[at];
      uint8_t attr = cells[at + 1];
      if (!full && shown_[at] == ch && shown_[at + 1] == attr) continue;
      PaintCell(out, ch, attr, x, y);
    }
  }
  shown_ = cells;
  valid_ = true;

  int cx = console.CursorColumn();
  int cy = console.CursorRow();
  consoleX_ = cx;
  consoleY_ = cy;
  bool visible = console.CursorShape() != kCursorHidden && cx <= width && cy <= height;
  if (visible) MoveTo(out, cx, cy);
  if (static_cast<int>(visible) != cursorShown_) {
    out += visible ? kShowCursor : kHideCursor;
    cursorShown_ = visible;
  }
  return out;
}

}  // namespace platform
