// Decoding the page's keys into console-share records.
#include "platform/web/browser_keys.hpp"

#include "platform/charset/cp437.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace platform::web {

namespace {

// The length of the UTF-8 character at the start of text and its code point; 0 when it is no
// whole character.
std::size_t Utf8Character(std::string_view text, char32_t* cp) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || length == 0 || text.size() < length) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

// Characters as the page's text sends them: the glyphs of CP437's control bytes (U+2190 for ESC,
// U+266A for CR) and whatever the code page lacks become '?', so that text never acts as a key.
// Bytes below 0x80 are a terminal's keys and go on as they are; broken UTF-8 is left to the
// decoder, which drops it.
std::string PrintableText(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    char32_t cp = 0;
    std::size_t length =
        static_cast<unsigned char>(bytes[0]) >= 0x80 ? Utf8Character(bytes, &cp) : 0;
    if (length == 0) {
      out += bytes[0];
      bytes.remove_prefix(1);
      continue;
    }
    int byte = UnicodeToCp437(cp);
    if (byte >= 0x20 && byte != 0x7F) {
      out += bytes.substr(0, length);
    } else {
      out += '?';
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string BrowserKeys::Translate(std::string_view bytes, int64_t nowMs) {
  decoder_.Feed(PrintableText(bytes), nowMs);
  decoder_.Advance(nowMs + kEscapeTimeoutMs);
  std::string records;
  while (decoder_.HasKey()) {
    uint8_t k = decoder_.TakeKey();
    if (k == 0) {
      uint8_t scan = decoder_.TakeKey();
      // Alt+D would start a shell on the door's own terminal, where nobody may be sitting.
      if (scan == scan::kAltD) continue;
      records += share::EncodeRecord({share::kExtendedKey, scan});
    } else if (k != share::kDetachKey) {
      records += share::EncodeRecord({share::kKey, k});
    }
  }
  return records;
}

}  // namespace platform::web
