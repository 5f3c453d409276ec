// Start-up and shutdown of the door kit.
#include "doorkit/session/startup.hpp"

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/services.hpp"

namespace doorkit {

namespace {
// Brings the local screen and the session clock up for a door run, and restores them at its end.
// Startup records the start both as time of day and as a monotonic reading. The flag pairs the two
// calls: shutdown does nothing without a startup before it, or when called again.
bool gShutdownInstalled = false;
}

void DoorKitStartup(int, char**) {
  gShutdownInstalled = true;
  auto& p = platform::Current();
  DoorSession& s = Session();
  auto now = p.clock->Now();
  s.startTime = {now.hour, now.minute, now.second};
  s.startMonotonicMs = p.clock->MonotonicMs();
  p.console->SetTextAttr(7);
  p.console->SetWindow(1, 1, 80, 25);
  p.console->ClearWindow();
  // Clearing came first over all 25 rows; from here the window stops at row 23, so output
  // scrolling in it leaves rows 24 and 25 alone.
  p.console->SetWindow(1, 1, 80, 23);
  DrawStatusLine(true);
}

void DoorKitShutdown() {
  if (!gShutdownInstalled) return;
  // Cleared before the work below, so a second call returns at once.
  gShutdownInstalled = false;
  DoorSetColour(7, 0);
  PortClose();
  auto* console = platform::Current().console;
  console->SetTextAttr(7);
  console->SetWindow(1, 24, 80, 25);
  console->ClearWindow();
}

}  // namespace doorkit
