// The libvterm wrapper for tests.
#include "test_support/vterm_screen.hpp"

#ifdef PARLEYBOX_HAVE_VTERM

#include <vterm.h>

#include <cstdio>

#include "platform/charset/cp437.hpp"

namespace test_support {

namespace {

// ANSI colour index to PC colour number.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Zero and 0xFF count as a space, so CellDifferences does not report cells that differ just in
// which blank they hold.
bool IsBlank(uint8_t c) {
  return c == ' ' || c == 0 || c == 0xFF;
}

}  // namespace

// The screen belongs to the terminal and is freed with it, so the destructor releases vt_ alone.
// UTF-8 mode is needed because both feed methods pass UTF-8.
VtermScreen::VtermScreen(int columns, int rows) : vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::Feed(std::string_view cp437) {
  // A control byte acts on the terminal.
  std::string utf8 = platform::Cp437ToUtf8KeepingControls(cp437);
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

void VtermScreen::FeedUtf8(std::string_view utf8) {
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

uint8_t VtermScreen::CharAt(int x, int y) const {
  VTermScreenCell cell{};
  // Callers count columns and rows from 1 and libvterm from 0, so CharAt(1, 1) reads position 0,
  // 0.
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  if (cell.chars[0] == 0) return ' ';
  int b = platform::UnicodeToCp437(cell.chars[0]);
  // A character with no CP437 counterpart reads as a question mark.
  return b < 0 ? '?' : static_cast<uint8_t>(b);
}

// Builds a PC text attribute: foreground in the low four bits, background from bit 4, blink in
// 0x80. Bold ANSI red (1) on blue (4) maps to 4 | 8 = 12 and 1, which gives 0x1C.
uint8_t VtermScreen::AttrAt(int x, int y) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  // Colours may come back as palette indexes or as RGB; match RGB against the palette.
  auto index = [this](VTermColor c, int dflt) {
    // Default colours carry no palette index, so they become light grey on black, attribute 0x07.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return dflt;
    if (VTERM_COLOR_IS_INDEXED(&c)) return static_cast<int>(c.indexed.idx);
    for (int i = 0; i < 16; ++i) {
      VTermColor p;
      vterm_color_indexed(&p, static_cast<uint8_t>(i));
      vterm_screen_convert_color_to_rgb(screen_, &p);
      if (p.rgb.red == c.rgb.red && p.rgb.green == c.rgb.green && p.rgb.blue == c.rgb.blue)
        return i;
    }
    return dflt;
  };
  int fg = index(cell.fg, 7);
  int bg = index(cell.bg, 0);
  // Brightness can arrive as bold or as an index from 8 up; bold 1 and plain 9 both give 12.
  int pcFg = kAnsiToPc[fg & 7] | ((fg >= 8 || cell.attrs.bold) ? 8 : 0);
  int pcBg = kAnsiToPc[bg & 7];
  if (cell.attrs.reverse) std::swap(pcFg, pcBg);
  return static_cast<uint8_t>(pcFg | (pcBg << 4) | (cell.attrs.blink ? 0x80 : 0));
}

std::string VtermScreen::Row(int y) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string s;
  for (int x = 1; x <= cols; ++x) s += static_cast<char>(CharAt(x, y));
  return s;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::vector<std::string> CellDifferences(const platform::Console& local, const VtermScreen& remote,
                                         int firstRow, int lastRow) {
  std::vector<std::string> out;
  for (int y = firstRow; y <= lastRow; ++y) {
    for (int x = 1; x <= platform::kScreenColumns; ++x) {
      uint8_t lc = local.CharAt(x, y), la = local.AttrAt(x, y);
      uint8_t rc = remote.CharAt(x, y), ra = remote.AttrAt(x, y);
      // On two blanks just the background shows, so foreground and blink are ignored: 0x07 matches
      // 0x0F, but 0x17 does not match 0x07. Other cells must agree in both character and
      // attribute.
      bool same = IsBlank(lc) && IsBlank(rc) ? (la & 0x70) == (ra & 0x70) : lc == rc && la == ra;
      if (same) continue;
      char line[96];
      std::snprintf(line, sizeof line, "%d,%d local 0x%02X/0x%02X terminal 0x%02X/0x%02X", x, y, lc,
                    la, rc, ra);
      out.emplace_back(line);
    }
  }
  return out;
}

}  // namespace test_support

#endif  // PARLEYBOX_HAVE_VTERM
