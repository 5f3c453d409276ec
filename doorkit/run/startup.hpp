// Turning a freshly started program into a running door session, and giving everything back.
#pragma once

#include "doorkit/session/command_line.hpp"

namespace doorkit {

// Reads the configuration and the drop file named by the positional parameters, opens the
// caller's line as the options say, starts the clock and lays out the local screen; or ends the
// run after a message.
void DoorKitStartup(const CommandLine& commandLine);
// The end-of-run handler: runs once however the run ends, and not at all before start-up.
void DoorKitShutdown();

}  // namespace doorkit
