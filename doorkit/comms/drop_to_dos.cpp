// The sysop's shell escape: the caller is told and waits, the sysop's terminal goes back to its
// normal mode for the command interpreter, and both screens come back as they were.
#include "doorkit/comms/drop_to_dos.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/screen_image.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "platform/services/services.hpp"
#include "platform/system/wakeup.hpp"

namespace doorkit {

namespace {

constexpr std::string_view kCallerNotice = "Your sysop has dropped to DOS.....";
constexpr std::string_view kSysopNotice = "Type EXIT to return to the door.....";
constexpr uint16_t kDirectoryNoticeMs = 2000;
// How long the caller's line may take nothing of the notice before the shell starts anyway.
constexpr int64_t kNoticeFlushMs = 1000;

std::string CommandInterpreter(platform::System& system) {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string path = system.GetEnvironment(name);
    if (!path.empty()) return path;
  }
  return "/bin/sh";
}

// The door's directory went away while the shell ran: the door stays where the system leaves it
// and goes on, and the sysop is told on the local screen before it is given back.
void ShowDirectoryNotice(platform::Services& services, const std::string& directory) {
  platform::Console& console = *services.console;
  console.SetTextAttr(7);
  console.ClearWindow();
  console.Write("■ Cannot change back to the door's directory "_cp);
  console.Write(directory);
  services.display->Flush(console);
  services.loop->Delay(kDirectoryNoticeMs);
}

}  // namespace

void DropToDos() {
  platform::Services& services = platform::Current();
  // Without a sysop terminal there is no one to give a shell to.
  if (!services.display || !services.display->Interactive()) return;
  platform::Console& console = *services.console;
  int column = console.WhereX();
  int row = console.WhereY();
  const DoorCursor cursor = DoorWhere();  // each screen's own place, given back after
  int16_t foreground = DoorForeground();
  int16_t background = DoorBackground();
  ScreenImage image{};
  SaveScreenBlock(1, 1, platform::kScreenColumns, platform::kScreenRows, image.data());
  ScreenImage callerImage = CallerView().Cells();

  DoorSetColour(14, 0);
  DoorPrintLine("");
  DoorPrintLine(kCallerNotice);
  // The caller hears nothing more until the shell ends: the notice goes out now.
  TxFlushWithin(kNoticeFlushMs);
  std::optional<std::string> directory = services.system->CurrentDirectory();

  console.SetTextAttr(7);
  console.ClearWindow();
  console.Write(kSysopNotice);
  console.Write("\r\n");
  services.display->Flush(console);
  // The caller's bytes wait meanwhile, in order, until the door looks again; a hang-up is noted
  // at once, and ends the call when the sysop comes back.
  services.display->Suspend();
  const std::string interpreter = CommandInterpreter(*services.system);
  LogShellEscape(interpreter);
  bool hangUpNoted = false;
  services.loop->RunChild(interpreter, [&hangUpNoted] {
    if (hangUpNoted || LocalMode() || CarrierPresent()) return;
    hangUpNoted = true;
    LogDiagnostic("the caller's line went while the sysop was in the shell (carrier lost)");
  });
  services.display->Resume();
  services.display->Invalidate();
  // A SIGTERM ended the shell: the run ends now, with the terminal given back by the shutdown.
  if (platform::TerminateReceived()) EndRun(0, RunEndCause::kTerminated);
  if (directory && !services.system->ChangeDirectory(*directory)) {
    ShowDirectoryNotice(services, *directory);
  }

  RestoreScreenBlock(1, 1, platform::kScreenColumns, platform::kScreenRows, image.data());
  console.GotoXY(column, row);
  DoorSetColour(foreground, background);
  DoorClearScreen();
  RepaintScreen(image, callerImage);
  DoorSetColour(foreground, background);
  DoorPrint(" \b");
  DoorGotoCursor(cursor);
}

}  // namespace doorkit
