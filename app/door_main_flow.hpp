// The program body: the fixed order of a call from start-up to the exit screen.
#pragma once

namespace app {

// Runs the whole door for one caller; ends the run, never returns.
[[noreturn]] void RunDoor(int argc, char** argv);
void ApplySettings();
void ShowLocalInfo();
void ShowExitScreen();

}  // namespace app
