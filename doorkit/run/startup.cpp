// Start-up and shutdown of the door kit.
#include "doorkit/run/startup.hpp"

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/run/console_offer.hpp"
#include "doorkit/run/line_choice.hpp"
#include "doorkit/session/configuration.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/line_kind.hpp"
#include "doorkit/session/startup_messages.hpp"
#include "doorkit/session/text_file_reader.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/charset/cp437.hpp"
#include "platform/services/services.hpp"
#include "platform/system/diagnostics.hpp"

namespace doorkit {

namespace {

bool gShutdownInstalled = false;

void SetFirstName(DoorSession& s) {
  s.firstName = s.userName.substr(0, s.userName.find(' '));
}

void TakeNonstandardIrq(DoorSession& s, const std::vector<std::string>& params) {
  if (params.size() < 2) return;
  s.nonstandardIrq = static_cast<int16_t>(NumberOrZero(params[1]));
  if (s.nonstandardIrq < 0 || s.nonstandardIrq > 15) {
    StartupError("■ ERROR: Invalid Nonstandard IRQ!"_cp);
  }
}

// The caller's line as the log names it: "local", "COM1 /dev/ttyS0", "stdio", "socket 3", ...
std::string LineForLog(const CommandLine& commandLine, bool localLogon) {
  if (LocalMode()) return "local";  // whatever was opened, the door reads no caller's line
  Text why;
  const auto line = ChooseCallerLine(commandLine, Session(), localLogon, &why);
  return LineName(line.value_or(ChosenLine{}), commandLine);
}

}  // namespace

void DoorKitStartup(const CommandLine& commandLine) {
  gShutdownInstalled = true;
  if (!commandLine.error.empty())
    StartupError(Text("■ ERROR: "_cp) + platform::Utf8ToCp437(commandLine.error));
  DoorSession& s = Session();
  const std::vector<std::string>& params = commandLine.positional;

  ReadConfiguration(params);
  SetFirstName(s);
  TakeNonstandardIrq(s, params);

  OpenCallerLine(commandLine, LocalLogonRequested(params));
  PortConfigure(s.lockedPortRate != 0 ? s.lockedPortRate : s.baudRate, 8, 0, 1);
  // The line is described for the log alone: without one, the start does not pay for it.
  LogCallStart(DoorLogOpen() ? LineForLog(commandLine, LocalLogonRequested(params)) : "",
               s.lockedPortRate != 0 ? s.lockedPortRate : s.baudRate);

  // The session clock counts from here.
  StartSessionClock();

  platform::Services& p = platform::Current();
  p.console->SetTextAttr(7);
  p.console->SetWindow(1, 1, 80, 25);
  p.console->ClearWindow();
  p.console->SetWindow(1, 1, 80, 23);
  DrawStatusLine(true);
  // The node is known now, and the screen has its status line for the first attached frame.
  OfferLocalConsole(commandLine);
  platform::MarkCallStarted();
}

void DoorKitShutdown() {
  if (!gShutdownInstalled) return;
  gShutdownInstalled = false;
  DoorSetColour(7, 0);
  PortClose();
  platform::Console* console = platform::Current().console;
  console->SetTextAttr(7);
  console->SetWindow(1, 24, 80, 25);
  console->ClearWindow();
}

}  // namespace doorkit
