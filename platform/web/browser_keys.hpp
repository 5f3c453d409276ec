// Keys from the web page into the console-share records the door takes: the page sends what a
// terminal would send for each key, and it is decoded here exactly as --attach decodes a
// terminal's keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys/key_decoder.hpp"

namespace platform::web {

class BrowserKeys {
 public:
  // The records for the keys in one message from the page. A message holds whole keys, so an
  // ESC at its end is the Escape key and does not wait for more. A character beyond ASCII is
  // text: it reaches the door as printable CP437 or as '?', never as a control.
  std::string Translate(std::string_view bytes, int64_t nowMs);

 private:
  KeyDecoder decoder_;
};

}  // namespace platform::web
