// Turns the local screen's cells into the bytes that show them on an ANSI terminal in UTF-8,
// sending only what changed since the last frame.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen/console.hpp"

namespace platform {

// The SGR sequence for a PC text attribute: the 16 colours as ANSI colours (bright foregrounds
// as 90-97), the blink bit as blink.
std::string SgrForAttribute(uint8_t attr);

class ScreenPainter {
 public:
  // The bytes that take a terminal of this size from the last frame to the console's cells,
  // cursor and cursor visibility; empty when nothing changed. Only the top-left 80 x 25 (or what
  // of it fits) is drawn.
  std::string Paint(const Console& console, int columns, int rows);
  // The next frame clears the terminal and draws everything.
  void Invalidate() { valid_ = false; }
  // A move to the cursor of the last frame, so whoever writes next starts there.
  std::string CursorHome() const;

 private:
  void MoveTo(std::string& out, int x, int y);
  void PaintCell(std::string& out, uint8_t ch, uint8_t attr, int x, int y);

  ScreenCells shown_{};
  bool valid_ = false;
  int columns_ = 0;
  int rows_ = 0;
  // Where the terminal's cursor is, and its pen; 0 / -1 when not known.
  int cursorX_ = 0;
  int cursorY_ = 0;
  int pen_ = -1;
  int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 not known
  int consoleX_ = 1;
  int consoleY_ = 1;
};

}  // namespace platform
