// The settings editor's menu loop and its drawing.
#include "app/settings_editor.hpp"

#include <array>
#include <string_view>

#include "app/app_flags.hpp"
#include "app/door_header.hpp"
#include "app/prompt_helpers.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/session/door_session.hpp"
#include "screens/pictures.hpp"

namespace app {

namespace {

// Ties a key to the words printed when it is chosen and the editor run after them. A null action
// leaves the key to the menu loop itself.
struct MenuEntry {
  char key;
  std::string_view echo;
  void (*action)();
};

// A key must stand both here and in the string given to GetKeyIn: one accepted there but absent
// here would only redraw the menu.
constexpr std::array<MenuEntry, 8> kMenu = {{
    {'A', "Toggle Open/Close", EditOpenClosed},
    {'B', "Toggle Restriction", EditRestriction},
    {'C', "Change Password", EditPassword},
    {'D', "Change ChatSong", EditChatSong},
    {'E', "Change SecLevel", EditSecLevel},
    {'F', "Change Minutes", EditMinutes},
    {'?', "Redraw Screen", nullptr},  // the loop redraws the menu
    {'Q', "Quit to Main", nullptr},
}};

constexpr std::array<std::string_view, 8> kPlainMenu = {
    "                          <A> - Toggle Open/Close",
    "                          <B> - Toggle Restriction",
    "                          <C> - Change Password",
    "                          <D> - Change ChatSong",
    "                          <E> - Change Edit SecLevel",
    "                          <F> - Change Minutes Allowed",
    "                          <?> - This Menu",
    "                          <Q> - Quit to Main",
};

}  // namespace

void DrawEditorMenu() {
  ClearScreen();
  PrintDoorHeader(17);
  if (doorkit::Session().ansiEnabled) {
    screens::EditorMenuPicture();
    return;
  }
  NewLine();
  NewLine();
  for (std::string_view line : kPlainMenu) PrintLn(line);
  NewLine();
  NewLine();
}

void SettingsEditor() {
  for (;;) {
    DrawEditorMenu();
    if (doorkit::Session().ansiEnabled) {
      SetWhiteOnGray();
      doorkit::DoorGotoXY(35, 16);
    } else {
      Print("                              Which : ");
    }
    // This refers to the shared flag, not a copy, so the tests below see whatever an action leaves
    // in it.
    char& key = Flags().menuKey;
    GetKeyIn(key, "ABCDEFQ?");
    for (const MenuEntry& entry : kMenu) {
      if (entry.key != key) continue;
      PrintLn(entry.echo);
      // Keeps the echoed words on screen for a quarter second before an editor runs or the next
      // pass clears them.
      doorkit::Delay(250);
      if (entry.action) entry.action();
    }
    // Tested after the table is searched, so that Q still gets its echo and delay before the loop
    // ends.
    if (key == 'Q') return;
  }
}

}  // namespace app
