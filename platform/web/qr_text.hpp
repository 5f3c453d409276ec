// A text as a QR code drawn in a terminal: two modules a character cell (the upper half block,
// its colour above and its background below), dark on light whatever the terminal's colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

// The symbol's modules, true for dark, with no quiet zone; empty when the text does not fit one.
std::vector<std::vector<bool>> QrModules(std::string_view text);

// The lines (UTF-8 with ANSI colours) that draw the symbol with a quiet zone of 2 modules;
// empty when the text does not fit one.
std::string QrTerminalText(std::string_view text);

}  // namespace platform::web
