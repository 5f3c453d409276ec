// The password gate: the closed notice, the open door, and two tries at the chat password.
#include "app/password_gate.hpp"

#include "app/app_flags.hpp"
#include "app/chat_password.hpp"
#include "app/door_header.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/session/door_session.hpp"

namespace app {

namespace {

constexpr std::string_view kHeading = "Enter the Chat Password";
constexpr int kHeadingLength = static_cast<int>(kHeading.size());

// Where the heading ended, on each screen: the fields below are placed from there.
using HeadingEnd = doorkit::DoorCursor;

void GotoField(const HeadingEnd& at, int rowsBelow) {
  doorkit::DoorGotoCursor(at, -kHeadingLength, rowsBelow);
}

HeadingEnd DrawPasswordScreen(int headerSpaces) {
  ClearScreen();
  PrintDoorHeader(headerSpaces);
  SetRed();
  for (int i = 0; i < 5; ++i) NewLine();
  Print(CentreText(kHeading));
  return doorkit::DoorWhere();
}

// Draws the screen, reads the masked reply and compares it with the stored password.
bool PasswordTry(int headerSpaces, HeadingEnd& at) {
  at = DrawPasswordScreen(headerSpaces);
  GotoField(at, 1);
  SetBlue();
  Print("PassWord ");
  SetWhite();
  Print(": ");
  SetLightBlue();
  Text& reply = Flags().inputLine;
  ReadLine(reply, kPasswordCapacity, Echo::kMasked);
  return NormalizeCase(reply) == NormalizeCase(StoredPassword(Settings()));
}

void Admit(const HeadingEnd& at) {
  GotoField(at, 5);
  SetRed();
  PrintLn("Correct!");
  doorkit::Delay(500);
  Flags().admitted = true;
}

}  // namespace

void PasswordGate() {
  AppFlags& flags = Flags();
  if (!flags.doorOpen) {
    SetRed();
    for (int i = 0; i < 3; ++i) NewLine();
    Print(CentreText("Sorry, " + doorkit::Session().sysopName + " has closed ParleyBox!"));
    doorkit::Delay(1000);
    flags.admitted = false;
    return;
  }
  if (!flags.passwordRequired) {
    flags.admitted = true;
    return;
  }

  HeadingEnd at{};
  if (PasswordTry(17, at)) {
    Admit(at);
    return;
  }
  GotoField(at, 5);
  SetRed();
  PrintLn("WRONG!");
  GotoField(at, 7);
  PrintLn("You get ONE more try");
  doorkit::Delay(1000);

  // The second screen's header stands one column further left.
  if (PasswordTry(16, at)) {
    Admit(at);
    return;
  }
  GotoField(at, 5);
  SetRed();
  PrintLn("WRONG!  See ya!");
  doorkit::Delay(500);
  flags.admitted = false;
}

}  // namespace app
