// Fuzzes the key decoder: random bytes in random chunks at random times.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keys/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::KeyDecoder decoder;
  int64_t now = 0;
  std::size_t i = 0;
  // Each chunk: a length byte and a time step byte, then the bytes themselves.
  while (i + 2 <= size) {
    std::size_t length = data[i] % 16;
    now += data[i + 1];
    i += 2;
    if (length > size - i) length = size - i;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now);
    i += length;
    if (auto deadline = decoder.PendingDeadline(); deadline && *deadline < now) abort();
    // An extended key always comes whole: a 0 is never the last key queued.
    bool expectScan = false;
    while (decoder.HasKey()) {
      uint8_t key = decoder.TakeKey();
      expectScan = !expectScan && key == 0;
    }
    if (expectScan) abort();
  }
  decoder.Advance(now + platform::kEscapeTimeoutMs);
  if (decoder.PendingDeadline()) abort();
  return 0;
}
