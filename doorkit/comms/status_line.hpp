// The sysop's status line on rows 24-25 and the hot keys read at every key wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/constant_init.hpp"

namespace doorkit {

inline constexpr uint16_t kCursorShapeNotRead = 0xFFFF;

// What decided the status line's last drawing, and the console's stamp that the drawing left: a
// redraw that would put the same cells back is skipped (every key wait asks for one). The numbers
// come first, each a word to compare; the texts after them.
struct StatusLineDrawn {
  uint64_t consoleStamp = 0;
  int minutesUsed = 0;
  int32_t baudRate = 0;
  int16_t timeLimit = 0;
  int16_t securityLevel = 0;
  bool statusHelpShown = false;
  bool done = false;  // false until the first drawing
  std::string notice;
  std::string userName;
};

// Every key wait's look reads all of it but the texts' letters: two cache lines, the state's
// words beside the last drawing's.
struct alignas(64) StatusLineState {
  bool statusHelpShown = false;  // the hot-key legend instead of the caller's details
  uint16_t savedCursorShape = kCursorShapeNotRead;
  std::string notice;  // CP437, on the second row in both views while not empty
  StatusLineDrawn drawn;
};

// The one status line of the run.
extern PARLEYBOX_CONSTINIT StatusLineState gStatusLine;
inline StatusLineState& StatusLine() {
  return gStatusLine;
}

void DrawStatusLine(bool clear);
// DrawStatusLine(false) with the minutes used that the caller has just worked out: the rows are
// drawn only when what they show has changed.
void RefreshStatusLine(int minutesUsed);
// Reads one local key: an ordinary key is returned, an extended key goes to the hot-key table
// (doorkit/comms/hot_keys.hpp) and gives 0.
uint8_t SysopKey();
// What the status line's keys do, for the door's hot-key table: F6 and F7 take and give five
// minutes, Home shows the other view.
void TakeFiveMinutes();
void GiveFiveMinutes();
void ToggleStatusHelp();
// A notice for the sysop in the middle of the second row (columns 30-65), over either view, until
// it is set empty, when the status line is drawn again without it. Drawn at once.
void SetStatusNotice(std::string_view text);
void HideCursor();
void ShowCursor();

}  // namespace doorkit
