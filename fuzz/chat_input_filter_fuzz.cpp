// Fuzzes the chat's filter of a caller's bytes: whatever comes, at whatever times, what it takes
// is text, CR and BS only, never more bytes than came, and after a CAN the next letter is text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "doorkit/comms/chat_input_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  doorkit::ChatInputFilter filter;
  int64_t now = 0;
  size_t taken = 0;
  // Bytes in pairs: a gap in milliseconds (0-255), then the byte.
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    if (auto k = filter.Take(data[i + 1], now)) {
      ++taken;
      if (*k < 0x20 && *k != '\r' && *k != '\b') abort();
      if (*k == 0x7F) abort();
    }
  }
  if (taken > size / 2) abort();
  // CAN abandons whatever sequence was under way.
  filter.Take(0x18, now);
  if (filter.Take('a', now) != 'a') abort();
  return 0;
}
