// A real terminal emulator (libvterm) fed with the bytes one side of the door receives, so a test
// can ask what a cell shows and in which PC colour.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "test_support/vterm_screen.hpp"

namespace e2e {

enum class Charset { kCp437, kUtf8 };

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns, Charset charset)
      : screen_(columns, rows), rows_(rows), columns_(columns), charset_(charset) {}

  void Feed(std::string_view bytes);
  // A BBS terminal program clears its screen on a form feed, as a plain caller's door expects;
  // a VT100 only moves down a line.
  void SetFormFeedClears(bool clears) { formFeedClears_ = clears; }
  // The cell at column x, row y (1-based): its character as a CP437 byte (0x20 when it has no
  // CP437 form or is empty) and its colour as a PC attribute.
  uint8_t CharAt(int x, int y) const { return screen_.CharAt(x, y); }
  uint8_t AttrAt(int x, int y) const { return screen_.AttrAt(x, y); }
  // Row y as CP437 text, trailing blanks removed.
  std::string Row(int y) const;
  // The whole screen as UTF-8 text, one line per row, for failure messages.
  std::string Dump() const;
  bool Contains(std::string_view cp437Text) const;
  // The same, with the letters A-Z matched in either case: an animated word whose moving
  // lower-case letter is never where a test looks.
  bool ContainsAnyCase(std::string_view cp437Text) const;
  int CursorX() const { return screen_.CursorColumn(); }
  int CursorY() const { return screen_.CursorRow(); }
  int Rows() const { return rows_; }

 private:
  test_support::VtermScreen screen_;
  int rows_;
  int columns_;
  Charset charset_;
  bool formFeedClears_ = false;
};

}  // namespace e2e
