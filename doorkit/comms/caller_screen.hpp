// The caller's screen as the door sent it, kept beside the local one: the sysop's own lines
// never reach it, so a repaint after chat or the shell gives the caller only what it was shown.
#pragma once

#include <cstdint>
#include <string_view>

#include "doorkit/comms/local_ansi_writer.hpp"
#include "platform/screen/console.hpp"

namespace doorkit {

class CallerScreen {
 public:
  CallerScreen();
  CallerScreen(const CallerScreen&) = delete;  // the writer points at this console
  CallerScreen& operator=(const CallerScreen&) = delete;
  // Every byte handed to the caller's line, in order, as the local screen takes the same bytes.
  void Follow(std::string_view bytes) { writer_.Write(bytes); }
  // A colour sequence of AnsiColourCode's, handed to the line as it is.
  void FollowColour(uint8_t attribute, std::string_view sequence) {
    writer_.WriteColour(attribute, sequence);
  }
  // The writer that follows the bytes, for output that hands both screens' writers the same
  // pieces through one path (prepared output).
  LocalAnsiWriter& Follower() { return writer_; }
  void FollowCursorPosition(int column, int row, std::string_view sequence) {
    writer_.WriteCursorPosition(column, row, sequence);
  }
  const platform::ScreenCells& Cells() const { return console_.Cells(); }
  const platform::Console& Screen() const { return console_; }
  // Blank, with the door's window of rows 1-23, as at the start of a call.
  void Reset();

 private:
  platform::Console console_;
  LocalAnsiWriter writer_{console_};
};

// The caller's screen of the present call, made at its first use. Every text for the caller
// goes through it, so the look is made where it is used.
inline CallerScreen& CallerView() {
  static CallerScreen screen;
  return screen;
}

}  // namespace doorkit
