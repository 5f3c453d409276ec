// The local text screen's cell buffer and console write.
#include "platform/screen/console.hpp"

#include <algorithm>

namespace platform {

Console::Console() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = 7;
  }
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  winX1_ = x1;
  winY1_ = y1;
  winX2_ = x2;
  winY2_ = y2;
  cursorX_ = x1;
  cursorY_ = y1;
}

void Console::ClearWindow() {
  for (int y = winY1_; y <= winY2_; ++y) {
    for (int x = winX1_; x <= winX2_; ++x) {
      cells_[Offset(x, y)] = ' ';
      cells_[Offset(x, y) + 1] = attr_;
    }
  }
  cursorX_ = winX1_;
  cursorY_ = winY1_;
}

void Console::ClearToEndOfLine() {
  for (int x = cursorX_; x <= winX2_; ++x) {
    cells_[Offset(x, cursorY_)] = ' ';
    cells_[Offset(x, cursorY_) + 1] = attr_;
  }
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
  for (int x = winX1_; x <= winX2_; ++x) {
    cells_[Offset(x, winY2_)] = ' ';
    cells_[Offset(x, winY2_) + 1] = attr_;
  }
}

void Console::LineFeed() {
  if (cursorY_ < winY2_) {
    ++cursorY_;
  } else {
    ScrollUp();
  }
}

void Console::Write(uint8_t byte) {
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
    case 7:
      ++bells_;
      return;
    default:
      break;
  }
  cells_[Offset(cursorX_, cursorY_)] = byte;
  cells_[Offset(cursorX_, cursorY_) + 1] = attr_;
  if (cursorX_ < winX2_) {
    ++cursorX_;
  } else {
    cursorX_ = winX1_;
    LineFeed();
  }
}

void Console::Write(std::string_view bytes) {
  for (char c : bytes) Write(static_cast<uint8_t>(c));
}

int Console::TakeBells() {
  int n = bells_;
  bells_ = 0;
  return n;
}

}  // namespace platform
