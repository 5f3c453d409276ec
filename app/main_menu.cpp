// The caller's main menu: page the sysop, edit the settings, redraw, or quit to the BBS.
#include "app/main_menu.hpp"

#include <string_view>

#include "app/app_flags.hpp"
#include "app/door_header.hpp"
#include "app/paging.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_editor.hpp"
#include "app/settings_file.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "screens/pictures.hpp"

namespace app {

namespace {

constexpr std::string_view kPrompt = "                           Which : ";
constexpr std::string_view kMenuIndent = "                       ";
// The picture's fields are 18 characters wide.
constexpr std::size_t kPictureNameWidth = 18;

bool Privileged() {
  return doorkit::Session().securityLevel >= Settings().editSecLevel;
}

void Echo(std::string_view word) {
  PrintLn(word);
  doorkit::Delay(500);
}

// Acts on the accepted key; true when the caller chose to quit.
bool HandleMenuKey(char key) {
  switch (key) {
    case '?':
      Echo("Show Menu");
      return false;
    case 'C':
      Echo("Chat with Sysop");
      AskPageReason();
      if (!Flags().pageDeclined) {
        ShowPagingNotice();
        PlayChatSong();
      }
      return false;
    case 'E':
      Echo("Edit");
      SettingsEditor();
      return false;
    case 'Q':
      Echo("Quit to BBS");
      return true;
    default:
      return false;
  }
}

// Puts the cursor on the picture's answer field, or writes the plain prompt.
void Ask(bool promptEndsLine) {
  if (doorkit::Session().ansiEnabled) {
    SetWhiteOnGray();
    doorkit::DoorGotoXY(35, 16);
  } else if (promptEndsLine) {
    PrintLn(kPrompt);
  } else {
    Print(kPrompt);
  }
}

}  // namespace

void MainMenu() {
  SaveSettings(Settings());
  if (Privileged()) {
    bool quit = false;
    while (!quit) {
      DrawMainMenu();
      Ask(false);
      GetKeyIn(Flags().menuKey, "CEQ?");
      quit = HandleMenuKey(Flags().menuKey);
    }
  }
  // Tested afresh: an edit of the level in the privileged loop moves the caller down to here.
  if (!Privileged()) {
    bool quit = false;
    while (!quit) {
      DrawMainMenu();
      Ask(true);
      GetKeyIn(Flags().menuKey, "CQ?");
      quit = HandleMenuKey(Flags().menuKey);
      // The door's own time limit: looked at once per handled key.
      if (doorkit::MinutesLeft() < 2) quit = true;
    }
  }
}

void DrawMainMenu() {
  const doorkit::DoorSession& session = doorkit::Session();
  ClearScreen();
  PrintDoorHeader(17);
  if (session.ansiEnabled) {
    const bool privileged = Privileged();
    const Text sysop = session.sysopName.substr(0, kPictureNameWidth);
    const Text bbs = session.bbsName.substr(0, kPictureNameWidth);
    screens::MainMenuPicture(privileged);
    SetWhiteOnGray();
    doorkit::DoorGotoXY(38, privileged ? 7 : 8);
    Print(sysop);
    doorkit::DoorGotoXY(38, 11);
    PrintLn(bbs);
    return;
  }
  NewLine();
  NewLine();
  Print(Text(kMenuIndent) + "<C> - Chat with ");
  PrintLn(session.sysopName);
  if (Privileged()) PrintLn(Text(kMenuIndent) + "<E> - Edit Settings");
  PrintLn(Text(kMenuIndent) + "<?> - This Menu");
  Print(Text(kMenuIndent) + "<Q> - Quit to ");
  PrintLn(session.bbsName);
  NewLine();
  NewLine();
}

}  // namespace app
