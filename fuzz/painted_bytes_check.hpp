// For the fuzz targets: whether bytes hold nothing but what the screen painter sends (its
// sequences, printable UTF-8 glyphs, and bells where allowed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/charset/utf8.hpp"

namespace fuzz_check {

namespace detail {

// A run of digits as a number, -1 when there is none.
inline int Number(std::string_view& s) {
  int value = -1;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9' && value < 100000) {
    value = (value < 0 ? 0 : value * 10) + (s.front() - '0');
    s.remove_prefix(1);
  }
  return value;
}

inline bool SgrValue(int v) {
  return v == 0 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47) || (v >= 90 && v <= 97);
}

// One CSI sequence after its ESC [; columns and rows bound a cursor move when not 0.
inline bool Csi(std::string_view& s, int columns, int rows) {
  if (s.starts_with("?25h") || s.starts_with("?25l") || s.starts_with("2J")) {
    s.remove_prefix(s.front() == '?' ? 4 : 2);
    return true;
  }
  int first = Number(s);
  if (first < 0 || s.empty()) return false;
  if (s.front() == ';') {
    s.remove_prefix(1);
    int second = Number(s);
    if (second >= 0 && !s.empty() && s.front() == 'H') {  // CUP: row ; column
      s.remove_prefix(1);
      return first >= 1 && second >= 1 && (rows == 0 || first <= rows) &&
             (columns == 0 || second <= columns);
    }
    // SGR: 0 ; colour ; colour [; 5]
    if (first != 0 || second < 0 || !SgrValue(second)) return false;
    while (!s.empty() && s.front() == ';') {
      s.remove_prefix(1);
      if (!SgrValue(Number(s))) return false;
    }
  } else if (first != 0) {
    return false;
  }
  if (s.empty() || s.front() != 'm') return false;
  s.remove_prefix(1);
  return true;
}

// One UTF-8 character that shows as a glyph: never a C0 or C1 control, never malformed.
inline bool Glyph(std::string_view& s) {
  platform::Utf8Character c = platform::DecodeUtf8(s);
  if (c.length == 0) return false;
  if (c.codePoint < 0x20 || c.codePoint == 0x7F || (c.codePoint >= 0x80 && c.codePoint < 0xA0))
    return false;
  s.remove_prefix(c.length);
  return true;
}

}  // namespace detail

// Walks the bytes token by token (a sequence, a glyph, a bell, the CAN that opens a full
// redraw), telling onEnd the offset where each ends; false at the first byte that is none of
// these.
template <typename OnEnd>
bool ForEachPainterToken(std::string_view s, int columns, int rows, bool bells, OnEnd onEnd) {
  const std::size_t total = s.size();
  while (!s.empty()) {
    if (s.starts_with("\x18\x1b[0m\x1b[2J")) {
      s.remove_prefix(1);
    } else if (s.front() == '\a' && bells) {
      s.remove_prefix(1);
    } else if (s.starts_with("\x1b[")) {
      s.remove_prefix(2);
      if (!detail::Csi(s, columns, rows)) return false;
    } else if (!detail::Glyph(s)) {
      return false;
    }
    onEnd(total - s.size());
  }
  return true;
}

inline bool OnlyPainterBytes(std::string_view s, int columns, int rows, bool bells) {
  return ForEachPainterToken(s, columns, rows, bells, [](std::size_t) {});
}

}  // namespace fuzz_check
