// Fuzzes the local ANSI writer together with the screen painter: whatever a text holds, the
// writer keeps to its window, leaves what it leaves when given the text byte by byte, and the
// painter sends the sysop's terminal only its own sequences.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "doorkit/comms/local_ansi_writer.hpp"
#include "fuzz/painted_bytes_check.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/screen_painter.hpp"

namespace {

struct Size {
  int columns, rows;
};
// 0 x 0 is a terminal that gives no size: 80 x 25.
constexpr Size kSizes[] = {{80, 25}, {0, 0}, {40, 12}, {132, 50}};

struct Window {
  int x1, y1, x2, y2;
};
// The whole screen, the door's output window and the status line's.
constexpr Window kWindows[] = {{1, 1, 80, 25}, {1, 1, 80, 23}, {1, 24, 80, 25}};

bool OutsideUnchanged(const platform::ScreenCells& before, const platform::Console& console,
                      const Window& w) {
  for (int y = 1; y <= platform::kScreenRows; ++y) {
    for (int x = 1; x <= platform::kScreenColumns; ++x) {
      if (x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2) continue;
      int at = ((y - 1) * platform::kScreenColumns + (x - 1)) * 2;
      if (before[at] != console.Cells()[at] || before[at + 1] != console.Cells()[at + 1]) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: the window, and the size of the sysop's terminal.
  const Window& window = kWindows[data[0] % 3];
  const Size& terminal = kSizes[data[0] >> 6];
  const int columns = terminal.columns == 0 ? 80 : std::min(terminal.columns, 80);
  const int rows = terminal.rows == 0 ? 25 : std::min(terminal.rows, 25);
  platform::Console console;
  for (std::size_t i = 0; i < console.MutableCells().size(); i += 2) {
    console.MutableCells()[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
  }
  console.SetWindow(window.x1, window.y1, window.x2, window.y2);
  const platform::ScreenCells before = console.Cells();
  doorkit::LocalAnsiWriter writer(console);
  // The same texts one byte at a time, where no run reaches the console whole.
  platform::Console single = console;
  doorkit::LocalAnsiWriter byByte(single);
  platform::ScreenPainter painter;
  // Each chunk: a length byte, then the text. A chunk of length 0 flips the cursor between shown
  // and hidden. The last of kMaxChunks takes the rest, so a long input is not checked after every
  // few bytes.
  constexpr int kMaxChunks = 32;
  std::size_t i = 1;
  for (int chunk = 1; i < size; ++chunk) {
    const uint8_t lengthByte = data[i++];
    std::size_t length =
        chunk == kMaxChunks ? size - i : std::min<std::size_t>(lengthByte, size - i);
    if (length == 0) {
      console.SetCursorShape(console.CursorShape() == platform::kCursorHidden
                                 ? platform::kCursorNormal
                                 : platform::kCursorHidden);
    }
    writer.Write(std::string_view(reinterpret_cast<const char*>(data + i), length));
    for (std::size_t k = 0; k < length; ++k) byByte.Write(data[i + k]);
    i += length;
    if (std::memcmp(console.Cells().data(), single.Cells().data(), console.Cells().size()) != 0 ||
        console.CursorColumn() != single.CursorColumn() ||
        console.CursorRow() != single.CursorRow() || console.TextAttr() != single.TextAttr() ||
        console.TakeBells() != single.TakeBells() || writer.Pending() != byByte.Pending()) {
      std::abort();
    }

    if (writer.Pending().size() > 256) std::abort();
    const int width = window.x2 - window.x1 + 1;
    const int height = window.y2 - window.y1 + 1;
    if (console.WhereX() < 1 || console.WhereX() > width || console.WhereY() < 1 ||
        console.WhereY() > height) {
      std::abort();
    }
    if (!OutsideUnchanged(before, console, window)) std::abort();

    std::string frame = painter.Paint(console, terminal.columns, terminal.rows);
    if (!fuzz_check::OnlyPainterBytes(frame, columns, rows, false)) std::abort();
  }
  return 0;
}
