// The local text screen's cell buffer and console write.
#include "platform/screen/console.hpp"

#include <algorithm>

namespace platform {

Console::Console() {
  NewStamp();
  ClearWindow();
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  winX1_ = x1;
  winY1_ = y1;
  winX2_ = x2;
  winY2_ = y2;
  cursorX_ = x1;
  cursorY_ = y1;
  NewStamp();
}

void Console::Blank(int x1, int x2, int y) {
  uint8_t* cell = cells_.data() + Offset(x1, y);
  const uint8_t attr = attr_;
  for (int n = x2 - x1 + 1; n > 0; --n, cell += 2) {
    cell[0] = ' ';
    cell[1] = attr;
  }
}

void Console::ClearWindow() {
  // The first row blanked cell by cell, the others copied from it.
  Blank(winX1_, winX2_, winY1_);
  const auto first = cells_.begin() + Offset(winX1_, winY1_);
  const int width = (winX2_ - winX1_ + 1) * 2;
  for (int y = winY1_ + 1; y <= winY2_; ++y) {
    std::copy_n(first, width, cells_.begin() + Offset(winX1_, y));
  }
  cursorX_ = winX1_;
  cursorY_ = winY1_;
}

void Console::ClearToEndOfLine() {
  Blank(cursorX_, winX2_, cursorY_);
}

void Console::GotoXY(int x, int y) {
  int ax = winX1_ + x - 1;
  int ay = winY1_ + y - 1;
  if (x < 1 || y < 1 || ax > winX2_ || ay > winY2_) return;
  cursorX_ = ax;
  cursorY_ = ay;
}

void Console::ScrollUp() {
  for (int y = winY1_; y < winY2_; ++y) {
    std::copy_n(cells_.begin() + Offset(winX1_, y + 1), (winX2_ - winX1_ + 1) * 2,
                cells_.begin() + Offset(winX1_, y));
  }
  Blank(winX1_, winX2_, winY2_);
}

void Console::LineFeed() {
  if (cursorY_ < winY2_) {
    ++cursorY_;
  } else {
    ScrollUp();
  }
}

void Console::Control(uint8_t byte) {
  switch (byte) {
    case '\r':
      cursorX_ = winX1_;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (cursorX_ > winX1_) --cursorX_;
      return;
    default:  // BEL
      ++bells_;
      return;
  }
}

void Console::Write(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* const end = p + bytes.size();
  while (p != end) {
    if (MovesTheCursor(*p)) {
      Control(*p++);
      continue;
    }
    // A run of glyphs goes into the row in one pass, up to the window's right edge; the last cell
    // there wraps as a single glyph does. A cursor right of the edge still takes one glyph.
    const std::ptrdiff_t room = std::max(winX2_ - cursorX_ + 1, 1);
    const std::ptrdiff_t left = end - p;
    const std::ptrdiff_t most = std::min(room, left);
    uint8_t* cell = cells_.data() + Offset(cursorX_, cursorY_);
    const uint8_t attr = attr_;
    std::ptrdiff_t n = 0;
    for (; n < most && !MovesTheCursor(p[n]); ++n) {
      cell[2 * n] = p[n];
      cell[2 * n + 1] = attr;
    }
    p += n;
    if (n == room) {
      cursorX_ = winX1_;
      LineFeed();
    } else {
      cursorX_ += static_cast<int>(n);
    }
  }
}

int Console::TakeBells() {
  int n = bells_;
  bells_ = 0;
  return n;
}

}  // namespace platform
