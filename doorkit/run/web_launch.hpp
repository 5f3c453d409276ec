// parleybox --web starts the web console's own program, parleybox-web, installed beside it: the
// door itself carries no HTTP, TLS or WebSocket code, so every call starts as small as before.
#pragma once

namespace doorkit {

// Runs parleybox-web with the same arguments; returns only when it cannot, with the exit code.
int LaunchWebConsole(int argc, char** argv);

}  // namespace doorkit
