// The PC text screen's eight colours and ANSI's eight: the same colours in another order, one
// table for both ways.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// A PC colour's bits are blue 1, green 2, red 4; ANSI's SGR colours count red 1, green 2, blue 4.
// Swapping the red and blue bits turns either order into the other, so the table is its own
// inverse.
inline constexpr std::array<uint8_t, 8> kPcAnsiColours = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour (0-7, as in SGR 30-37 and 40-47) of a PC colour's low three bits.
constexpr uint8_t PcToAnsiColour(unsigned pc) {
  return kPcAnsiColours[pc & 7];
}
// The PC colour (0-7) of an ANSI colour.
constexpr uint8_t AnsiToPcColour(unsigned ansi) {
  return kPcAnsiColours[ansi & 7];
}

}  // namespace platform
