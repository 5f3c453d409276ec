// libvterm behind a small screen interface.
#include "tests/e2e/terminal_screen.hpp"

#include <vterm.h>

#include "platform/cp437.hpp"

namespace e2e {

namespace {

// ANSI colour index to PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint8_t PcColour(const VTermColor& colour, uint8_t fallback, bool* bright) {
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  uint8_t index = colour.indexed.idx;
  if (index >= 8 && index < 16) {
    *bright = true;
    index = static_cast<uint8_t>(index - 8);
  }
  return index < 8 ? kAnsiToPc[index] : fallback;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int columns, Charset charset)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns), charset_(charset) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
  vterm_free(vt_);
}

void TerminalScreen::Feed(std::string_view bytes) {
  std::string utf8;
  if (charset_ == Charset::kCp437) {
    // Bytes below 0x80 are controls and ASCII on a CP437 terminal; the rest are glyphs.
    for (char c : bytes) {
      auto b = static_cast<uint8_t>(c);
      if (b == 0x0C && formFeedClears_) {
        utf8 += "\x1b[2J\x1b[H";
      } else if (b < 0x80) {
        utf8 += c;
      } else {
        platform::AppendUtf8(utf8, platform::kCp437ToUnicode[b]);
      }
    }
  } else {
    for (char c : bytes) {
      if (c == 0x0C && formFeedClears_) {
        utf8 += "\x1b[2J\x1b[H";
      } else {
        utf8 += c;
      }
    }
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

uint8_t TerminalScreen::CharAt(int x, int y) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell)) return ' ';
  uint32_t cp = cell.chars[0];
  if (cp == 0) return ' ';
  int b = platform::UnicodeToCp437(cp);
  return b < 0 ? '?' : static_cast<uint8_t>(b);
}

uint8_t TerminalScreen::AttrAt(int x, int y) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell)) return 7;
  bool bright = cell.attrs.bold != 0;
  bool bgBright = false;
  uint8_t fg = PcColour(cell.fg, 7, &bright);
  uint8_t bg = PcColour(cell.bg, 0, &bgBright);
  if (cell.attrs.reverse) std::swap(fg, bg);
  return static_cast<uint8_t>(fg | (bright ? 8 : 0) | (bg << 4) | (cell.attrs.blink ? 0x80 : 0));
}

std::string TerminalScreen::Row(int y) const {
  std::string s;
  for (int x = 1; x <= columns_; ++x) s += static_cast<char>(CharAt(x, y));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string TerminalScreen::Dump() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) {
    std::string row = Row(y);
    std::string line;
    for (char c : row) platform::AppendUtf8(line, platform::Cp437Glyph(static_cast<uint8_t>(c)));
    // Appended piece by piece: a chain of + on temporaries trips a false -Wrestrict at -O2.
    if (y < 10) out += ' ';
    out += std::to_string(y);
    out += '|';
    out += line;
    out += '\n';
  }
  return out;
}

bool TerminalScreen::Contains(std::string_view cp437Text) const {
  for (int y = 1; y <= rows_; ++y) {
    std::string row;
    for (int x = 1; x <= columns_; ++x) row += static_cast<char>(CharAt(x, y));
    if (row.find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

bool TerminalScreen::ContainsAnyCase(std::string_view cp437Text) const {
  auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : char(c); };
  std::string wanted;
  for (char c : cp437Text) wanted += fold(static_cast<uint8_t>(c));
  for (int y = 1; y <= rows_; ++y) {
    std::string row;
    for (int x = 1; x <= columns_; ++x) row += fold(CharAt(x, y));
    if (row.find(wanted) != std::string::npos) return true;
  }
  return false;
}

int TerminalScreen::CursorX() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int TerminalScreen::CursorY() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

}  // namespace e2e
