// Fuzzes the input fields' filter of a caller's bytes: whatever comes, at whatever times, each
// field takes only what it may hold, never more bytes than came, and after a CAN the next letter
// is taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "doorkit/comms/caller_input_filter.hpp"

namespace {

// The bytes no field takes: controls but its keys, DEL (a chat takes it as BS) and, in a line or
// a number, the code page's upper half.
bool FieldMayHold(doorkit::InputField field, uint8_t k) {
  using doorkit::InputField;
  if (k == '\r' || k == '\b' || (k >= 0x20 && k <= 0x7E)) return true;
  switch (field) {
    case InputField::kLine:
      return k == 0x0E || k == 0x15 || k == 0x18;
    case InputField::kNumber:
      return false;
    case InputField::kLineChat:
      if (k == '\f') return true;
      [[fallthrough]];
    case InputField::kChat:
      return k >= 0x80;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto field = static_cast<doorkit::InputField>(data[0] % 4);
  doorkit::CallerInputFilter filter(field);
  int64_t now = 0;
  size_t taken = 0;
  // After the field, bytes in pairs: a gap in milliseconds (0-255), then the byte.
  for (size_t i = 1; i + 1 < size; i += 2) {
    now += data[i];
    if (auto k = filter.Take(data[i + 1], now)) {
      ++taken;
      if (!FieldMayHold(field, *k)) abort();
    }
  }
  if (taken > size / 2) abort();
  // CAN abandons whatever sequence was under way.
  filter.Take(0x18, now);
  if (filter.Take('a', now) != 'a') abort();
  return 0;
}
