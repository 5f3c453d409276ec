// Decoding the page's keys into console-share records.
#include "platform/web/browser_keys.hpp"

#include "platform/keys/keyboard.hpp"
#include "platform/share/console_share_protocol.hpp"

namespace platform::web {

std::string BrowserKeys::Translate(std::string_view bytes, int64_t nowMs) {
  decoder_.Feed(bytes, nowMs);
  decoder_.Advance(nowMs + kEscapeTimeoutMs);
  std::string records;
  while (decoder_.HasKey()) {
    uint8_t k = decoder_.TakeKey();
    if (k == 0) {
      uint8_t scan = decoder_.TakeKey();
      // Alt+D would start a shell on the door's own terminal, where nobody may be sitting.
      if (scan == scan::kAltD) continue;
      records += static_cast<char>(share::kExtendedKey);
      records += static_cast<char>(scan);
    } else if (k != share::kDetachKey) {
      records += static_cast<char>(share::kKey);
      records += static_cast<char>(k);
    }
  }
  return records;
}

}  // namespace platform::web
