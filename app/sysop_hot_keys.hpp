// The sysop's hot keys of this door, as the status line's legend names them.
#pragma once

namespace app {

// Installs the table once at start-up: F6 and F7 take and give five minutes, F9 ends the call,
// F10 starts a chat (pressed during a tune, the status line says it is coming), Home shows the
// legend, Alt+D drops to the shell.
void InstallSysopHotKeys();

}  // namespace app
