// Turning a freshly started program into a running door session, and giving everything back.
#pragma once

namespace doorkit {

// Reads the command line, the configuration and the drop file, opens the port, starts the clock
// and lays out the local screen; or ends the run after a message.
void DoorKitStartup(int argc, char** argv);
// The end-of-run handler: runs once however the run ends.
void DoorKitShutdown();

}  // namespace doorkit
