// Conversion of typed or given text to a number.
#include "doorkit/session/number_text.hpp"

namespace doorkit {

namespace {

// Reads a number in one pass and builds its digits into an unsigned 64-bit magnitude, checked
// against a limit that depends on base and sign. The sign is applied last, and the 16-bit form is
// cut from the finished result.
int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

std::optional<int32_t> ParseNumberText(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  // Decimal runs to 2^31 (for the minus sign's sake), hexadecimal to any 32-bit pattern.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i], base);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after each digit keeps the magnitude within 32 bits, so the next multiplication by
    // 16 cannot overflow 64.
    if (magnitude > limit) return std::nullopt;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating the unsigned bits avoids signed overflow: -$10 gives FFFFFFF0, which is -16, and 2^31
  // becomes INT32_MIN.
  if (negative) bits = ~bits + 1u;
  return static_cast<int32_t>(bits);
}

int16_t NumberTextToInt16(std::string_view text) {
  auto value = ParseNumberText(text);
  return value ? static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(*value) & 0xFFFF))
               : int16_t{0};
}

}  // namespace doorkit
