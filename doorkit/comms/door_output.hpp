// Output to both sides: the local screen through the ANSI writer, and the caller's line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/text.hpp"

namespace doorkit {

void DoorPrint(std::string_view text);
void DoorPrintLine(std::string_view text);
void DoorPrintNumber(int32_t number);
void DoorSetColour(int16_t foreground, int16_t background);
int16_t DoorForeground();
int16_t DoorBackground();
void DoorClearScreen();
void DoorGotoXY(int16_t column, int16_t row);
Text AnsiColourCode(uint8_t attribute);

// A colour or cursor sequence built in place: every frame of an animation sends a few, and none
// needs the heap.
class AnsiSequence {
 public:
  std::string_view View() const { return {bytes_.data(), size_}; }
  // What does not fit is left off; no sequence the door sends comes near that.
  void Append(std::string_view text) {
    const std::size_t n = std::min(text.size(), bytes_.size() - size_);
    std::copy_n(text.data(), n, bytes_.data() + size_);
    size_ += n;
  }
  void Append(char c) {
    if (size_ < bytes_.size()) bytes_[size_++] = c;
  }
  void AppendNumber(int number);

 private:
  // The longest: a cursor position with two negative ten-digit numbers.
  std::array<char, 32> bytes_{};
  std::size_t size_ = 0;
};
// AnsiColourCode's text.
AnsiSequence AnsiColourSequence(uint8_t attribute);
// CUP, row first as ANSI has it.
AnsiSequence CursorPosition(int column, int row);

// Where the cursor stands on each screen. The sysop's own lines move the local cursor alone, so
// after them the two screens' cursors differ.
struct DoorCursor {
  int localColumn = 1;
  int localRow = 1;
  int callerColumn = 1;
  int callerRow = 1;
};
DoorCursor DoorWhere();
// DoorGotoXY to a place taken with DoorWhere, moved by columns and rows: each screen's cursor
// goes to its own place, so positioned output lands where that screen showed the text before.
void DoorGotoCursor(const DoorCursor& at, int columns = 0, int rows = 0);
void RemoteSendText(std::string_view text);
// The caller's side alone of DoorSetColour and DoorClearScreen, for what the local screen would
// wipe again before anybody could see it.
void CallerSetColour(int16_t foreground, int16_t background);
void CallerClearScreen();

// Texts for the sysop alone: straight to the local console, never to the caller.
void LocalConsoleWrite(std::string_view text);

}  // namespace doorkit
