// The six field editors of the settings editor, and the current song's title.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/app_flags.hpp"
#include "app/chat_password.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_editor.hpp"
#include "app/settings_file.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/machine/local_console.hpp"
#include "doorkit/session/door_session.hpp"
#include "screens/pictures.hpp"
#include "screens/song_titles.hpp"

namespace app {

namespace {

// Every label is 36 characters, so the colon after it stands in column 37.
void Label(std::string_view label) {
  SetCyan();
  Print(label);
  SetWhite();
  Print(": ");
  SetLightCyan();
}

// The start of every field editor but the song's: three line ends, then the current value's label.
void CurrentValueLabel(std::string_view label) {
  for (int i = 0; i < 3; ++i) NewLine();
  Label(label);
}

int16_t ReadClamped(int16_t low, int16_t high) {
  return std::clamp<int16_t>(doorkit::DoorReadNumber(), low, high);
}

}  // namespace

void EditOpenClosed() {
  ChatSettings& s = Settings();
  CurrentValueLabel("                     Current Status ");
  PrintLn(s.isOpen == 1 ? "Open" : "Closed");
  SetCyan();
  PrintLn("            Open or Close ParleyBox ");
  Label("                 (1-Open, 0-Closed) ");
  s.isOpen = ReadClamped(0, 1) == 1 ? 1 : 0;
  SaveSettings(s);
}

void EditRestriction() {
  ChatSettings& s = Settings();
  CurrentValueLabel("                Current Restriction ");
  PrintLn(s.isRestricted == 1 ? "Restricted" : "Non-Restricted");
  Label("   Restrict ParleyBox (1-Yes, 0-No) ");
  s.isRestricted = ReadClamped(0, 1) == 1 ? 1 : 0;
  SaveSettings(s);
}

void EditPassword() {
  ChatSettings& s = Settings();
  Text current = StoredPassword(s);
  CurrentValueLabel("                   Current Password ");
  // Never in the clear: one asterisk per character.
  PrintLn(std::string(current.size(), '*'));
  Label("                 Enter New Password ");
  Text& reply = Flags().inputLine;
  ReadLine(reply, kPasswordCapacity, Echo::kMasked);
  StorePassword(s, NormalizeCase(reply.empty() ? current : reply));
  SaveSettings(s);
}

void EditChatSong() {
  ChatSettings& s = Settings();
  for (;;) {
    ClearScreen();
    screens::SongListPicture();
    NewLine();
    NewLine();
    Label("                       Current Song ");
    PrintSongTitle();
    Label("                     Enter New Song ");
    int16_t song = doorkit::DoorReadNumber();
    if (song >= 1 && song <= tunes::kSongCount) {
      s.chatSong = song;
      SaveSettings(s);
      return;
    }
    SetRed();
    PrintLn(CentreText("1 - 26 ONLY !"));
    doorkit::Delay(1000);
  }
}

void EditSecLevel() {
  ChatSettings& s = Settings();
  CurrentValueLabel("              Current Edit SecLevel ");
  PrintNum(s.editSecLevel);
  Label("            Enter New Edit SecLevel ");
  s.editSecLevel = std::max<int16_t>(doorkit::DoorReadNumber(), 0);
  SaveSettings(s);
}

void EditMinutes() {
  ChatSettings& s = Settings();
  CurrentValueLabel("                    Current Minutes ");
  PrintNum(s.minutesAllowed);
  Label("   Enter New Minute Amount (2 - 30) ");
  s.minutesAllowed = ReadClamped(2, 30);
  SaveSettings(s);
  // The running call gets the new limit at once.
  doorkit::Session().timeLimit = s.minutesAllowed;
}

void PrintSongTitle() {
  std::string_view title = screens::SongTitle(Settings().chatSong);
  if (!title.empty()) PrintLn(title);
}

}  // namespace app
