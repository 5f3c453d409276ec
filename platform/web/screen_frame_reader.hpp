// The door's frames read back into the 80 x 25 cells they paint, so the web page can draw the
// cells itself: the painter's few sequences (CAN, CUP, SGR, ED, cursor on and off), UTF-8 glyphs
// and bells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/charset/utf8.hpp"

namespace platform::web {

struct ScreenCell {
  char32_t glyph = U' ';
  uint8_t attr = 0x07;  // the PC text attribute
  bool operator==(const ScreenCell&) const = default;
};

inline constexpr int kFrameColumns = 80;
inline constexpr int kFrameRows = 25;

class ScreenFrameReader {
 public:
  void Feed(std::string_view bytes);

  const ScreenCell& At(int x, int y) const { return cells_[(y - 1) * kFrameColumns + (x - 1)]; }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  bool CursorVisible() const { return cursorVisible_; }
  // Rows 1-25 changed since the last call, as bits 0-24.
  uint32_t TakeChangedRows();
  int TakeBells();

 private:
  enum class State { kGround, kEscape, kCsi, kUtf8 };
  void Ground(uint8_t b);
  void Csi(uint8_t b);
  void Utf8(uint8_t b);
  void Dispatch(uint8_t final);
  void Sgr();
  void Put(char32_t glyph);
  int Parameter(std::size_t index, int fallback) const;

  std::array<ScreenCell, kFrameColumns * kFrameRows> cells_{};
  State state_ = State::kGround;
  std::string params_;
  Utf8StreamDecoder utf8_;
  int x_ = 1;
  int y_ = 1;
  uint8_t pen_ = 0x07;
  int cursorX_ = 1;
  int cursorY_ = 1;
  bool cursorVisible_ = true;
  uint32_t changed_ = 0;
  int bells_ = 0;
};

// One row of cells as the page takes it: the glyphs as a JSON string and the attributes as
// 160 hexadecimal digits.
std::string RowJson(const ScreenFrameReader& screen, int y);

}  // namespace platform::web
