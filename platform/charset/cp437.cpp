// CP437 texts turned into UTF-8 and back.
#include "platform/charset/cp437.hpp"

namespace platform {

// Maps each byte through a Unicode table on the way out, and on the way back decodes one character
// at a time, putting a question mark for whatever has no CP437 byte.
void AppendCp437AsUtf8(uint8_t byte, std::string& out) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else {
    AppendUtf8(out, kCp437ToUnicode[byte]);
  }
}

std::string Cp437ToUtf8KeepingControls(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) AppendCp437AsUtf8(static_cast<uint8_t>(c), out);
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    Utf8Character c = DecodeUtf8(utf8);
    // Dropping a single byte lets decoding resume at the next one, so a good character after a
    // broken sequence survives.
    if (c.length == 0) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    int byte = UnicodeToCp437(c.codePoint);
    out += byte < 0 ? '?' : static_cast<char>(byte);
    utf8.remove_prefix(c.length);
  }
  return out;
}

}  // namespace platform
