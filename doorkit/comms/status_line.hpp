// The sysop's status line on rows 24-25 and the hot keys read at every key wait.
#pragma once

#include <cstdint>

namespace doorkit {

inline constexpr uint16_t kCursorShapeNotRead = 0xFFFF;

struct StatusLineState {
  bool statusHelpShown = false;  // the hot-key legend instead of the caller's details
  uint16_t savedCursorShape = kCursorShapeNotRead;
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
void HideCursor();
void ShowCursor();

}  // namespace doorkit
