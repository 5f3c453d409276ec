// The program body: the fixed order of a call from start-up to the exit screen.
#pragma once

#include "doorkit/session/command_line.hpp"

namespace app {

// Runs the whole door for one caller; ends the run, never returns.
[[noreturn]] void RunDoor(const doorkit::CommandLine& commandLine);
// Tells the sysop, through the door's messages and its log, that the settings still let every
// caller change them (AtFirstRunDefaults).
void NoteFirstRunDefaults();
// The call after the door kit's start-up: from the settings and the title to the exit screen.
[[noreturn]] void RunCall();
void ApplySettings();
void ShowLocalInfo();
// The title screen, then the pause prompt, which waits for a key.
void ShowTitle();
void ShowExitScreen();

}  // namespace app
