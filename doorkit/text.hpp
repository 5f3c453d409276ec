// The door's texts: CP437 byte strings, written in the source as UTF-8 with the _cp suffix.
#pragma once

#include <string>
#include <string_view>

#include "platform/charset/cp437.hpp"

namespace doorkit {
using namespace platform::literals;  // NOLINT: the _cp suffix everywhere
using Text = std::string;

// a-z to A-Z; every other byte, those of the code page above 0x7F too, as it is.
inline Text UpperCase(const Text& text) {
  Text upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}
}  // namespace doorkit
