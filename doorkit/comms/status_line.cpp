// The status line in its two views, its keys, and the local cursor's shape.
#include "doorkit/comms/status_line.hpp"

#include <string>
#include <string_view>

#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "doorkit/text.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kStatusAttr = 0x70;
constexpr int kStatusTop = 24;
constexpr int kStatusBottom = 25;

// Right-aligned in three columns; wider numbers keep all their digits.
std::string Width3(int value) {
  std::string s = std::to_string(value);
  if (s.size() < 3) s.insert(0, 3 - s.size(), ' ');
  return s;
}

// A field with its number, blank up to the field's end: the status line is mostly drawn without
// a clear, and a shorter number must not leave a digit of the longer one drawn before it.
std::string Padded(std::string field, std::size_t width) {
  if (field.size() < width) field.append(width - field.size(), ' ');
  return field;
}

// The time fields run from column 66 to the last column; the level's up to "[HOME]".
constexpr std::size_t kTimeFieldWidth = 15;
constexpr std::size_t kLevelFieldWidth = 31;
// The notice stands between the level and the time left, where the legend names F10.
constexpr int kNoticeColumn = 30;
constexpr std::size_t kNoticeWidth = 36;

// Writes text at a column and row of the status window. Nothing is written past column 80: a
// long name would wrap into row 2, and a write into the last cell would scroll both rows.
void PutText(platform::Console& console, int x, int y, std::string_view text) {
  if (x < 1 || text.empty()) return;
  console.GotoXY(x, y);
  int room = platform::kScreenColumns - x + 1;
  if (static_cast<int>(text.size()) > room) text = text.substr(0, room);
  if (static_cast<int>(text.size()) < room) {
    console.Write(text);
    return;
  }
  console.Write(text.substr(0, text.size() - 1));
  // The last column is stored straight into the screen memory, as the cursor must not wrap.
  auto& cells = console.MutableCells();
  int offset = ((kStatusTop + y - 2) * platform::kScreenColumns + platform::kScreenColumns - 1) * 2;
  cells[offset] = static_cast<uint8_t>(text.back());
  cells[offset + 1] = console.TextAttr();
}

void DrawCallerDetails(platform::Console& console, int used) {
  const DoorSession& s = Session();
  PutText(console, 2, 1, s.userName + " ");
  PutText(console, 66, 1, Padded("Time On  : " + Width3(used), kTimeFieldWidth));
  PutText(console, 2, 2,
          Padded("Security Level: " + std::to_string(s.securityLevel), kLevelFieldWidth));
  PutText(console, 33, 2, "[HOME] For Help");
  std::string connection = LocalMode() ? "(LOCAL)" : "(" + std::to_string(s.baudRate) + ")";
  PutText(console, 55 - static_cast<int>(connection.size()) / 2, 2, connection);
  PutText(console, 66, 2, Padded("Time Left :" + Width3(s.timeLimit - used), kTimeFieldWidth));
}

void DrawHotKeyLegend(platform::Console& console) {
  PutText(console, 2, 1, "[F6] Take 5 Minutes");
  PutText(console, 30, 1, "[ALT]+[D] Drop To DOS");
  PutText(console, 65, 1, "[F9] Quit Door");
  PutText(console, 2, 2, "[F7] Give 5 Minutes");
  PutText(console, 30, 2, "[F10] Chat Mode");
}

void ChangeTimeLimit(int minutes) {
  Session().timeLimit = static_cast<int16_t>(Session().timeLimit + minutes);
  LogTimeChange(minutes, Session().timeLimit);
  DrawStatusLine(false);
}

// Reads the cursor's shape the first time it is needed, and never again.
uint16_t SavedCursorShape() {
  StatusLineState& state = StatusLine();
  if (state.savedCursorShape == kCursorShapeNotRead) {
    state.savedCursorShape = platform::Current().console->CursorShape();
  }
  return state.savedCursorShape;
}

// The inputs of a drawing now, and the console as the drawing leaves it.
StatusLineDrawn WhatWouldBeDrawn(const platform::Console& console, int minutesUsed) {
  const DoorSession& s = Session();
  const StatusLineState& state = StatusLine();
  return {console.Stamp(),       minutesUsed, s.baudRate,   s.timeLimit, s.securityLevel,
          state.statusHelpShown, true,        state.notice, s.userName};
}

// A short text compared where it lies, without a call: a name or a notice is a few words.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// True when drawing again would change no cell, window, cursor or colour: the same inputs, and
// the console's stamp and cursor shape those that the last drawing left. The stamp stands for
// the status rows and the caller's window (no write outside the window, no window moved, no
// cells handed out since), so every key wait's look reads a few words and no cells.
bool DrawingChangesNothing(const platform::Console& console, int minutesUsed) {
  const StatusLineState& state = StatusLine();
  const StatusLineDrawn& drawn = state.drawn;
  if (!drawn.done) return false;
  const DoorSession& s = Session();
  return drawn.consoleStamp == console.Stamp() && drawn.minutesUsed == minutesUsed &&
         drawn.timeLimit == s.timeLimit && drawn.securityLevel == s.securityLevel &&
         drawn.baudRate == s.baudRate && drawn.statusHelpShown == state.statusHelpShown &&
         console.CursorShape() == state.savedCursorShape &&
         state.savedCursorShape != kCursorShapeNotRead && SameText(drawn.notice, state.notice) &&
         SameText(drawn.userName, s.userName);
}

// The drawing itself, apart from the look that usually finds nothing to draw, so that look
// stays small.
[[gnu::noinline]] void Redraw(platform::Console& console, bool clear, int minutesUsed) {
  HideCursor();
  int x = console.WhereX();
  int y = console.WhereY();
  uint8_t attr = console.TextAttr();
  console.SetWindow(1, kStatusTop, platform::kScreenColumns, kStatusBottom);
  console.SetTextAttr(kStatusAttr);
  if (clear) console.ClearWindow();
  if (StatusLine().statusHelpShown) {
    DrawHotKeyLegend(console);
  } else {
    DrawCallerDetails(console, minutesUsed);
  }
  if (!StatusLine().notice.empty()) {
    PutText(console, kNoticeColumn, 2,
            Padded(StatusLine().notice.substr(0, kNoticeWidth), kNoticeWidth));
  }
  console.SetWindow(1, 1, platform::kScreenColumns, kStatusTop - 1);
  console.GotoXY(x, y);
  console.SetTextAttr(attr);
  ShowCursor();
  StatusLine().drawn = WhatWouldBeDrawn(console, minutesUsed);
}

void Draw(bool clear, int minutesUsed) {
  platform::Console& console = *platform::Current().console;
  if (!clear && DrawingChangesNothing(console, minutesUsed)) return;
  Redraw(console, clear, minutesUsed);
}

}  // namespace

// Made at compile time, as the serial port is: looked at on every key wait.
PARLEYBOX_CONSTINIT StatusLineState gStatusLine;

void DrawStatusLine(bool clear) {
  Draw(clear, MinutesUsed());
}

void RefreshStatusLine(int minutesUsed) {
  Draw(false, minutesUsed);
}

uint8_t SysopKey() {
  auto* keys = platform::Current().keyboard;
  uint8_t k = keys->ReadKey();
  if (k != 0) return k;
  DispatchHotKey(keys->ReadKey());
  return 0;
}

void TakeFiveMinutes() {
  ChangeTimeLimit(-5);
}

void GiveFiveMinutes() {
  ChangeTimeLimit(5);
}

void ToggleStatusHelp() {
  StatusLine().statusHelpShown = !StatusLine().statusHelpShown;
  DrawStatusLine(true);
}

void SetStatusNotice(std::string_view text) {
  std::string& notice = StatusLine().notice;
  if (notice == text) return;
  notice = text;
  // Taken away, it leaves nothing behind in either view.
  DrawStatusLine(notice.empty());
}

void HideCursor() {
  SavedCursorShape();
  platform::Current().console->SetCursorShape(platform::kCursorHidden);
}

void ShowCursor() {
  platform::Current().console->SetCursorShape(SavedCursorShape());
}

}  // namespace doorkit
