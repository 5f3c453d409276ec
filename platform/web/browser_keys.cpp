// Decoding the page's keys into console-share records.
#include "platform/web/browser_keys.hpp"

#include "platform/charset/cp437.hpp"
#include "platform/charset/utf8.hpp"
#include "platform/keys/keyboard.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace platform::web {

namespace {

// Characters as the page's text sends them: the glyphs of CP437's control bytes (U+2190 for ESC,
// U+266A for CR) and whatever the code page lacks become '?', so that text never acts as a key.
// Bytes below 0x80 are a terminal's keys and go on as they are; broken UTF-8 is left to the
// decoder, which drops it.
std::string PrintableText(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    Utf8Character c;
    if (static_cast<unsigned char>(bytes[0]) >= 0x80) c = DecodeUtf8(bytes);
    if (c.length == 0) {
      out += bytes[0];
      bytes.remove_prefix(1);
      continue;
    }
    int byte = UnicodeToCp437(c.codePoint);
    if (byte >= 0x20 && byte != 0x7F) {
      out += bytes.substr(0, c.length);
    } else {
      out += '?';
    }
    bytes.remove_prefix(c.length);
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
