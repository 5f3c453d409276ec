// The messages of start-up: on the local console for the sysop, and a fatal one on standard
// error too, so that a door started headless by a BBS still tells its sysop why it stopped.
#pragma once

#include <string>
#include <string_view>

#include "doorkit/text.hpp"

namespace doorkit {

// Writes BEL BEL, the message and CR LF on the local console, the message (as UTF-8) on
// standard error, and ends the run with exit code 0.
[[noreturn]] void StartupError(std::string_view message);
// A line for the sysop on the local console alone; the line end is the caller's.
void StartupNote(std::string_view text);

}  // namespace doorkit
