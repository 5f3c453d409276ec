// The local text screen: an 80 x 25 cell buffer (character, then attribute) with a window,
// a cursor and a current attribute, as the PC's text-screen memory and console write behave.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

using ScreenCells = std::array<uint8_t, kScreenBytes>;

inline constexpr uint16_t kCursorNormal = 0x0607;
inline constexpr uint16_t kCursorHidden = 0x2000;

class Console {
 public:
  Console();

  // Window in whole-screen coordinates, 1-based; the cursor goes to its top left.
  void SetWindow(int x1, int y1, int x2, int y2);
  void ClearWindow();
  void ClearToEndOfLine();
  // Window-relative; a position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cursorX_ - winX1_ + 1; }
  int WhereY() const { return cursorY_ - winY1_ + 1; }

  uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t attr) { attr_ = attr; }

  // Console write: CR, LF (scrolling in the window), BS (no erase), BEL; every other byte is a
  // glyph.
  void Write(uint8_t byte) {
    if (MovesTheCursor(byte)) {
      Control(byte);
      return;
    }
    uint8_t* cell = cells_.data() + Offset(cursorX_, cursorY_);
    cell[0] = byte;
    cell[1] = attr_;
    if (cursorX_ < winX2_) {
      ++cursorX_;
    } else {
      cursorX_ = winX1_;
      LineFeed();
    }
  }
  void Write(std::string_view bytes);

  uint16_t CursorShape() const { return cursorShape_; }
  void SetCursorShape(uint16_t shape) { cursorShape_ = shape; }

  // Direct access to the text-screen memory, for screen save and restore and for the renderer.
  const ScreenCells& Cells() const { return cells_; }
  ScreenCells& MutableCells() {
    NewStamp();
    return cells_;
  }
  uint8_t CharAt(int x, int y) const { return cells_[Offset(x, y)]; }
  uint8_t AttrAt(int x, int y) const { return cells_[Offset(x, y) + 1]; }

  // Absolute cursor position, 1-based, for the renderer.
  int CursorColumn() const { return cursorX_; }
  int CursorRow() const { return cursorY_; }

  // Bells written since the last call; the renderer rings them on the sysop's terminal.
  int TakeBells();

  // Whole-screen geometry of the current window.
  int WindowLeft() const { return winX1_; }
  int WindowTop() const { return winY1_; }
  int WindowRight() const { return winX2_; }
  int WindowBottom() const { return winY2_; }

  // Changes whenever the window moves or the cells are handed out for writing, and no two
  // consoles share one but a copy: while it stays, the window and every cell outside it are as
  // they were (a write lands inside the window), so a look at those needs no reading of cells.
  uint64_t Stamp() const { return stamp_; }

 private:
  void NewStamp() { stamp_ = lastStamp_.fetch_add(1, std::memory_order_relaxed) + 1; }
  static inline std::atomic<uint64_t> lastStamp_{0};

  static int Offset(int x, int y) { return ((y - 1) * kScreenColumns + (x - 1)) * 2; }
  // CR, LF, BS and BEL: the bytes that are no glyph. Worked out, not looked up: every byte
  // written takes this test, and a table would be data to fetch for it.
  static bool MovesTheCursor(uint8_t byte) {
    constexpr uint32_t kControls = 1U << '\r' | 1U << '\n' | 1U << '\b' | 1U << '\a';
    return byte < 32 && ((kControls >> byte) & 1U) != 0;
  }
  // Columns x1-x2 of row y (whole-screen) as blanks in the current attribute.
  void Blank(int x1, int x2, int y);
  void Control(uint8_t byte);  // one of MovesTheCursor's
  void LineFeed();
  void ScrollUp();

  ScreenCells cells_{};
  int winX1_ = 1, winY1_ = 1, winX2_ = kScreenColumns, winY2_ = kScreenRows;
  int cursorX_ = 1, cursorY_ = 1;
  uint8_t attr_ = 7;
  uint16_t cursorShape_ = kCursorNormal;
  int bells_ = 0;
  uint64_t stamp_ = 0;
};

}  // namespace platform
