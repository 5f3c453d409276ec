// Opening the caller's line at start-up.
#include "doorkit/run/line_choice.hpp"

#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/line_kind.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/line/enter_codec.hpp"
#include "platform/line/stdio_line_device.hpp"
#include "platform/line/telnet_codec.hpp"
#include "platform/line/tty_line_device.hpp"
#include "platform/line/utf8_codec.hpp"

namespace doorkit {

namespace {

std::unique_ptr<platform::LineDevice> OpenChosen(const ChosenLine& line, const CommandLine& options,
                                                 int com, std::string* reason) {
  LineDevices& devices = StartupLineDevices();
  std::unique_ptr<platform::LineDevice> device;
  switch (line.kind) {
    case LineKind::kCom:
      if (devices.openTty) device = devices.openTty(ComDevicePath(options, com), reason);
      break;
    case LineKind::kStdio:
      if (devices.openStdio) device = devices.openStdio(reason);
      break;
    case LineKind::kSocket:
      if (devices.openSocket) device = devices.openSocket(line.fd, reason);
      break;
    case LineKind::kConnect:
      if (devices.connectSocket) device = devices.connectSocket(line.connect, reason);
      break;
    case LineKind::kInheritedSerial:
      if (devices.openInheritedTty) device = devices.openInheritedTty(line.fd, reason);
      break;
    case LineKind::kNone:
      break;
  }
  if (!device) {
    if (reason->empty()) *reason = "this build has no line devices";
    return nullptr;
  }
  // Telnet is the wire's protocol and UTF-8 the text inside it, so telnet sits on the device.
  // Every line takes a client's CR LF or CR NUL as one Enter; telnet does that itself.
  device = options.telnet ? platform::TelnetLine(std::move(device))
                          : platform::EnterLine(std::move(device));
  if (options.utf8) device = platform::Utf8Line(std::move(device));
  return device;
}

}  // namespace

LineDevices& StartupLineDevices() {
  static LineDevices devices{platform::OpenTtyLine, platform::OpenStdioLine};
  return devices;
}

void OpenCallerLine(const CommandLine& commandLine, bool localLogon) {
  Text problem;
  const std::optional<ChosenLine> chosen =
      ChooseCallerLine(commandLine, Session(), localLogon, &problem);
  if (!chosen) StartupError(problem);
  const ChosenLine& line = *chosen;
  if (line.kind == LineKind::kNone) return;  // a local call, or a drop file that names no line
  // A line option (or DOOR32.SYS) names a line whatever port and rate the drop file gives: hosts
  // write "COM0:" or rate 0 for a caller on standard input or a socket, who is still remote, at
  // the rate DOOR32.SYS gives such a line where it gives one.
  DoorSession& s = Session();
  if (line.kind != LineKind::kCom && s.baudRate <= 0)
    s.baudRate = s.statedRate > 0 ? s.statedRate : UnstatedLineRate(s);

  auto reason = std::make_shared<std::string>();
  SetLineOpener([line, options = commandLine, reason](int com) {
    reason->clear();
    return OpenChosen(line, options, com, reason.get());
  });
  SetLineRoomWaiter(DoorWaitForLineRoom);
  PortOpen(line.com);
  if (Port().open) return;
  const std::string why = reason->empty() ? "unknown error" : *reason;
  StartupError(Text("■ ERROR: Unable to open "_cp) +
               platform::Utf8ToCp437(DescribeLine(line, commandLine) + ": " + why));
}

}  // namespace doorkit
