// Screen save and restore on the local cell buffer, and the repaint of a saved screen.
#include "doorkit/comms/screen_image.hpp"

#include <algorithm>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/local_ansi_writer.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr int kRowBytes = platform::kScreenColumns * 2;
constexpr int kRepaintRows = 23;
// Writing the last cell of row 23 would scroll the window, so the repaint stops short of it.
constexpr int kLastRowColumns = 78;

bool OnScreen(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= platform::kScreenColumns &&
         bottom <= platform::kScreenRows && left <= right && top <= bottom;
}

int Offset(int column, int row) {
  return (row - 1) * kRowBytes + (column - 1) * 2;
}

// One row of an image as the repaint sends it: colour sequences only where the attribute changes
// from the last one sent to that side.
Text RowText(const ScreenImage& image, int row, bool ansi, uint8_t& lastSent) {
  int columns = row == kRepaintRows ? kLastRowColumns : platform::kScreenColumns;
  Text out;
  for (int column = 1; column <= columns; ++column) {
    uint8_t ch = image[Offset(column, row)];
    uint8_t attr = image[Offset(column, row) + 1];
    if (ansi && attr != lastSent) {
      out += AnsiColourSequence(attr).View();
      lastSent = attr;
    }
    out += static_cast<char>(ch);
  }
  return out;
}

}  // namespace

void SaveScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t* buffer) {
  if (!OnScreen(left, top, right, bottom)) return;
  const auto& cells = platform::Current().console->Cells();
  int width = (right - left + 1) * 2;
  for (int row = top; row <= bottom; ++row, buffer += width) {
    std::copy_n(cells.begin() + Offset(left, row), width, buffer);
  }
}

void RestoreScreenBlock(int16_t left, int16_t top, int16_t right, int16_t bottom,
                        const uint8_t* buffer) {
  if (!OnScreen(left, top, right, bottom)) return;
  auto& cells = platform::Current().console->MutableCells();
  int width = (right - left + 1) * 2;
  for (int row = top; row <= bottom; ++row, buffer += width) {
    std::copy_n(buffer, width, cells.begin() + Offset(left, row));
  }
}

void RepaintScreen(const ScreenImage& local, const ScreenImage& caller) {
  bool ansi = Session().ansiEnabled;
  // A VT100-family terminal leaves its cursor where it was on a clear; both must start home.
  if (ansi) DoorGotoXY(1, 1);
  uint8_t lastLocal = 0;
  uint8_t lastCaller = 0;
  for (int row = 1; row <= kRepaintRows; ++row) {
    LocalWriter().Write(RowText(local, row, ansi, lastLocal));
    if (!LocalMode()) RemoteSendText(RowText(caller, row, ansi, lastCaller));
  }
}

}  // namespace doorkit
