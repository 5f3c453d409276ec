// The program body: the fixed order of a call from start-up to the exit screen.
#pragma once

#include "doorkit/session/command_line.hpp"

namespace app {

// Runs the whole door for one caller; ends the run, never returns.
[[noreturn]] void RunDoor(const doorkit::CommandLine& commandLine);
// The call after the door kit's start-up: from the settings and the title to the exit screen.
[[noreturn]] void RunCall();
void ApplySettings();
void ShowLocalInfo();
void ShowExitScreen();

}  // namespace app
