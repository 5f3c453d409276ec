// The door's main flow.
#include "app/door_main_flow.hpp"

#include <string>

#include "app/app_flags.hpp"
#include "app/main_menu.hpp"
#include "app/password_gate.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "app/sysop_hot_keys.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/run/program_host.hpp"
#include "doorkit/run/startup.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "screens/pictures.hpp"

namespace app {

void RunDoor(const doorkit::CommandLine& commandLine) {
  InstallSysopHotKeys();
  doorkit::DoorKitStartup(commandLine);
  RunCall();
}

void RunCall() {
  // Ctrl-Break never stops the door: the platform ignores the terminal's signal keys.
  Flags().pageDeclined = false;
  LoadSettings();
  NoteFirstRunDefaults();
  ApplySettings();
  NewLine();
  NewLine();
  Flags().admitted = false;
  ShowLocalInfo();
  ShowTitle();
  PasswordGate();
  if (Flags().admitted) MainMenu();
  ShowExitScreen();
  doorkit::EndRun(0, doorkit::RunEndCause::kQuit);
}

void NoteFirstRunDefaults() {
  // The design's defaults let every caller into the settings editor: kept, but the sysop hears
  // of it in the log and wherever the door's messages go, once a call, until they change them.
  if (!AtFirstRunDefaults(Settings())) return;
  doorkit::ReportRunError(
      "the settings are still the first-run defaults: edit level 0 lets every caller change "
      "them, and the chat password is the built-in one; set both in a local logon (/L)");
}

void ApplySettings() {
  const ChatSettings& s = Settings();
  doorkit::DoorSession& session = doorkit::Session();
  AppFlags& flags = Flags();
  flags.doorOpen = s.isOpen == 1;
  flags.passwordRequired = s.isRestricted == 1;
  if (session.securityLevel >= s.editSecLevel) {
    flags.doorOpen = true;
    flags.passwordRequired = false;
  }
  session.timeLimit = s.minutesAllowed;
}

void ShowLocalInfo() {
  // With nobody at the local screen it is not drawn only to be wiped at once: the caller gets the
  // same colours and clears (ClearScreen's white, then the light grey), the local screen the last
  // clear alone.
  if (!doorkit::LocalScreenSeen()) {
    doorkit::CallerSetColour(15, 0);
    doorkit::CallerClearScreen();
    doorkit::CallerSetColour(7, 0);
    ClearScreen();
    return;
  }
  ClearScreen();
  SetLightGray();
  const doorkit::DoorSession& session = doorkit::Session();
  doorkit::LocalConsoleWrite("Comport                   : " + std::to_string(session.comPort) +
                             "\r\n");
  doorkit::LocalConsoleWrite(
      "Locked Port Rate          : " + std::to_string(session.lockedPortRate) + "\r\n");
  // Shown for a moment to whoever watches the local screen.
  doorkit::Delay(100);
  ClearScreen();
}

void ShowTitle() {
  screens::TitleScreen();
  PausePrompt();
}

void ShowExitScreen() {
  for (int i = 0; i < 5; ++i) NewLine();
  SetCyan();
  Print("ParleyBox ");
  SetLightCyan();
  Print("v1.2 ");
  SetCyan();
  PrintLn(screens::kCreditLine);
  SetCyan();
  Print("Compiled ");
  SetWhite();
  Print(": ");
  SetLightCyan();
  PrintLn("08/28/93");
}

}  // namespace app
