// Fuzzes the attach client's side of the console share: it follows the door's frames to know
// where its own hint line may go. In frames the painter made, it stands between two tokens
// exactly at their ends; after any bytes at all, a short sequence brings it back to that.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/painted_bytes_check.hpp"
#include "platform/byte_boundary.hpp"
#include "platform/console.hpp"
#include "platform/screen_painter.hpp"

namespace {

struct Size {
  int columns, rows;
};
constexpr Size kSizes[] = {{80, 25}, {0, 0}, {40, 12}, {132, 50}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: how much of the input is screen cells (the rest is raw bytes from a door),
  // and the console's size.
  const std::size_t cellBytes = std::min<std::size_t>(size - 1, (size - 1) * (data[0] & 7) / 7);
  const Size terminal = kSizes[data[0] >> 6];
  const int columns = terminal.columns == 0 ? 80 : std::min(terminal.columns, 80);
  const int rows = terminal.rows == 0 ? 25 : std::min(terminal.rows, 25);

  platform::Console console;
  platform::ScreenPainter painter;
  platform::ByteBoundary boundary;
  // Cells change a run at a time: a start cell, then character and attribute pairs; at most
  // kMaxFrames frames, the last with every change left.
  constexpr int kMaxFrames = 16;
  std::size_t i = 1;
  const std::size_t cellsEnd = 1 + cellBytes;
  for (int frameCount = 1; i + 1 < cellsEnd; ++frameCount) {
    std::size_t at = (static_cast<std::size_t>(data[i]) * 16) % platform::kScreenBytes;
    ++i;
    const int run = frameCount == kMaxFrames ? platform::kScreenBytes : 8;
    for (int n = 0; n < run && i + 1 < cellsEnd;
         ++n, i += 2, at = (at + 2) % platform::kScreenBytes) {
      console.MutableCells()[at] = data[i];
      console.MutableCells()[at + 1] = data[i + 1];
    }
    console.SetCursorShape(data[i - 1] & 1 ? platform::kCursorHidden : platform::kCursorNormal);
    const std::string frame = painter.Paint(console, terminal.columns, terminal.rows);
    std::vector<bool> ends(frame.size() + 1, false);
    ends[0] = true;
    if (!fuzz_check::ForEachPainterToken(frame, columns, rows, false,
                                         [&](std::size_t end) { ends[end] = true; })) {
      std::abort();
    }
    const std::string_view bytes(frame);
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      if (boundary.Ground() != ends[b]) std::abort();
      boundary.Feed(bytes.substr(b, 1));
    }
    if (!boundary.Ground()) std::abort();
  }

  // Whatever else a door sends, its next sequence ends in step again.
  boundary.Feed(std::string_view(reinterpret_cast<const char*>(data + cellsEnd), size - cellsEnd));
  boundary.Feed("\x1b[m");
  if (!boundary.Ground()) std::abort();
  return 0;
}
