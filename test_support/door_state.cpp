// Resetting the door's program-wide instances.
#include "test_support/door_state.hpp"

#include "app/app_flags.hpp"
#include "app/settings_file.hpp"
#include "app/sysop_hot_keys.hpp"
#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/local_ansi_writer.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/session/door_session.hpp"

namespace test_support {

// Returns the shared instances to their starting values: it closes the port and log, assigns newly
// built values over session, status line, flags and settings, and installs the hot keys last.
void ResetDoorState() {
  doorkit::PortClose();
  doorkit::SetLineOpener(nullptr);
  doorkit::SetLineRoomWaiter(doorkit::DoorWaitForLineRoom);
  doorkit::CloseDoorLog();
  // The accessor returns a reference, so assigning replaces the shared session in place.
  doorkit::Session() = doorkit::DoorSession{};
  doorkit::LocalWriter().Reset();
  doorkit::CallerView().Reset();
  doorkit::StatusLine() = doorkit::StatusLineState{};
  app::Flags() = app::AppFlags{};
  app::Settings() = app::ChatSettings{};
  app::InstallSysopHotKeys();
}

}  // namespace test_support
