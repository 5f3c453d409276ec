// A line typed at the local keyboard, echoed on the local console, before the door's own key
// waits exist: what the local logon asks with.
#pragma once

#include "doorkit/text.hpp"

namespace doorkit {

inline constexpr std::size_t kConsoleLineMax = 126;

// Enter ends the line; BS (or DEL) erases one character, Esc the whole line; extended keys and
// other control keys are ignored; at most 126 characters. A hang-up or SIGTERM ends the run.
Text ConsoleReadLine();

}  // namespace doorkit
