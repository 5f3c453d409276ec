// Status line and hot keys.
#include "doorkit/comms/status_line.hpp"

#include "platform/services.hpp"

namespace doorkit {

void DrawStatusLine(bool) {}

uint8_t SysopKey() {
  auto* keys = platform::Current().keyboard;
  uint8_t k = keys->ReadKey();
  if (k != 0) return k;
  keys->ReadKey();
  return 0;
}

void HideCursor() {}
void ShowCursor() {}

}  // namespace doorkit
