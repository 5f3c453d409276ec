// Opening the caller's line at start-up.
#include "doorkit/session/line_choice.hpp"

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/startup_messages.hpp"

namespace doorkit {

namespace {

// Settles on a port number from the session and the command line, installs an opener that turns
// that number into a device, and then opens the port. The opener leaves the device name and the
// failure reason in a shared record, which is read back when the port is not open to build the
// start-up error. The factories have to be in place before this runs.
struct OpenAttempt {
  std::string device;
  std::string reason;
};

}  // namespace

LineDevices& StartupLineDevices() {
  static LineDevices devices;
  return devices;
}

void OpenCallerLine(const CommandLine& commandLine, bool localLogon) {
  int16_t com = Session().comPort;
  // With --stdio a drop file port of 3 stays 3, while 0 or 7 becomes 1; a local logon gets 0, so
  // the range check below returns before anything is opened.
  if (commandLine.stdio) com = localLogon ? 0 : (com >= 1 && com <= 4 ? com : 1);
  if (com < 1 || com > 4) return;  // no port: a local call, or a drop file that names none

  auto attempt = std::make_shared<OpenAttempt>();
  const bool stdio = commandLine.stdio;
  const CommandLine options = commandLine;
  SetLineOpener([attempt, stdio, options](int n) -> std::unique_ptr<platform::LineDevice> {
    LineDevices& devices = StartupLineDevices();
    attempt->reason.clear();
    if (stdio) {
      attempt->device = "standard input and output";
      if (devices.openStdio) return devices.openStdio(&attempt->reason);
    } else {
      attempt->device = ComDevicePath(options, n);
      if (devices.openTty) return devices.openTty(attempt->device, &attempt->reason);
    }
    attempt->reason = "this build has no line devices";
    return nullptr;
  });
  PortOpen(com);
  if (Port().open) return;
  std::string reason = attempt->reason.empty() ? "unknown error" : attempt->reason;
  std::string what = stdio ? "the caller's line on " + attempt->device
                           : "COM" + std::to_string(com) + " (" + attempt->device + ")";
  StartupError(Text("■ ERROR: Unable to open "_cp) + Utf8ToCp437(what + ": " + reason));
}

}  // namespace doorkit
