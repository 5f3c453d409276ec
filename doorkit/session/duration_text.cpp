// Reading the durations the command line takes.
#include "doorkit/session/duration_text.hpp"

namespace doorkit {

// Adds up number and unit pairs in seconds: 1d12h is 86400 + 12 * 3600 = 129600. Units may come in
// any order and repeat.
std::optional<int64_t> ParseDuration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t total = 0;
  while (!text.empty()) {
    int64_t number = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      number = number * 10 + (text[digits] - '0');
      // At most nine digits, leading zeros included, so a number times the largest unit stays far
      // inside 64 bits.
      if (++digits > 9) return std::nullopt;
    }
    // Refuses a unit without a number and a number without a unit.
    if (digits == 0 || digits == text.size()) return std::nullopt;
    int64_t unit = 0;
    switch (text[digits]) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = 86400;
        break;
      case 'w':
        unit = 7 * 86400;
        break;
      default:
        return std::nullopt;
    }
    total += number * unit;
    text.remove_prefix(digits + 1);
  }
  return total;
}

}  // namespace doorkit
