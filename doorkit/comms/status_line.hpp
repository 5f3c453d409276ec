// The sysop's status line on rows 24-25 and the hot keys read at every key wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace doorkit {

inline constexpr uint16_t kCursorShapeNotRead = 0xFFFF;

struct StatusLineState {
  bool statusHelpShown = false;  // the hot-key legend instead of the caller's details
  uint16_t savedCursorShape = kCursorShapeNotRead;
  std::string notice;  // CP437, on the second row in both views while not empty
};

// The one status line of the run.
StatusLineState& StatusLine();

void DrawStatusLine(bool clear);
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
