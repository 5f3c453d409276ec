// Paging the sysop: the reason, the notice, the tune and the "Finished paging" prompt.
#include "app/paging.hpp"

#include <array>
#include <string_view>

#include "app/app_flags.hpp"
#include "app/prompt_helpers.hpp"
#include "app/settings_file.hpp"
#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/prompt_waits.hpp"
#include "doorkit/machine/random_numbers.hpp"
#include "doorkit/run/console_offer.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "tunes/tune_player.hpp"

namespace app {

namespace {

constexpr int kReasonLength = 65;
constexpr uint16_t kMarkerStepMs = 25;

// The animated markers of the ANSI prompt, shown in this order.
using MarkerSet = std::array<char, 4>;
constexpr std::array<MarkerSet, 8> kMarkerSets = {{
    {'\x2F', '\x7C', '\x5C', '\xC4'},
    {'\x2E', '\xF9', '\x6F', '\x4F'},
    {'\xB0', '\xB1', '\xB2', '\xDB'},
    {'\x3E', '\x5E', '\x3C', '\x76'},
    {'\xDD', '\xDC', '\xDE', '\xDF'},
    {'\xFA', '\x2E', '\xF9', '\xF8'},
    {'\x7E', '\x2D', '\x5F', '\x2D'},
    {'\xC0', '\xDA', '\xBF', '\xD9'},
}};

void PrintAt(const doorkit::DoorCursor& at, char c) {
  doorkit::DoorGotoCursor(at);
  Print(std::string_view(&c, 1));
}

// The keys the sysop pressed during the tune: hot keys act, ordinary ones are dropped. A chat
// that F10 opened hands back as it does from a key wait, which goes on until a key from either
// side; that key is dropped too.
void ServeKeysFromTheTune() {
  const int chats = doorkit::ChatsHeld();
  doorkit::DoorServeLocalKeys();
  if (doorkit::ChatsHeld() != chats) doorkit::DoorGetKey();
}

void PlainFinishedPrompt() {
  ServeKeysFromTheTune();
  Print("[ ] Finished paging " + doorkit::Session().sysopName + "...  Press a Key! [ ]");
  doorkit::DoorGetKey();
}

void AnsiFinishedPrompt() {
  doorkit::DoorRandomize();
  const MarkerSet& markers = kMarkerSets[doorkit::DoorRandom(8)];
  ServeKeysFromTheTune();
  // Each screen's own places: the notice's lines for the sysop alone stand above on the local one.
  const doorkit::DoorCursor start = doorkit::DoorWhere();
  SetWhite();
  Print("[");
  const doorkit::DoorCursor first = doorkit::DoorWhere();
  Print(" ]");
  SetLightMagenta();
  Print(" Finished paging " + doorkit::Session().sysopName + "...  Press a Key! ");
  SetWhite();
  Print("[");
  const doorkit::DoorCursor second = doorkit::DoorWhere();
  Print(" ]");
  SetLightBlue();
  // Each marker in turn, first in the left bracket and then in the right one.
  doorkit::DoorAnimateUntilKey(static_cast<int>(markers.size()) * 2, kMarkerStepMs, [&](int step) {
    PrintAt(step % 2 == 0 ? first : second, markers[static_cast<std::size_t>(step / 2)]);
  });
  doorkit::DoorGetKey();
  doorkit::DoorGotoCursor(start);
}

}  // namespace

void AskPageReason() {
  const doorkit::DoorSession& session = doorkit::Session();
  ClearScreen();
  NewLine();
  NewLine();
  SetCyan();
  Print("Reason for paging ");
  SetWhite();
  PrintLn(session.sysopName);
  SetLightCyan();
  Print("[");
  SetCyan();
  Print("ENTER");
  SetLightCyan();
  Print("] ");
  SetCyan();
  Print("to return to Main Menu without paging.");
  NewLine();
  SetWhite();
  Print("[*>> ");
  SetYellow();
  ReadLine(Flags().inputLine, kReasonLength, Echo::kPlain);
  Flags().pageDeclined = Flags().inputLine.empty();
}

void ShowPagingNotice() {
  const doorkit::DoorSession& session = doorkit::Session();
  SetCyan();
  NewLine();
  NewLine();
  Print("Paging ");
  SetLightCyan();
  PrintLn(session.sysopName);
  NewLine();
  SetLightGray();
  // For the sysop alone: the caller never sees the reason echoed back or the chat key.
  doorkit::LocalConsoleWrite("\r\n\r\n\r\n\r\n");
  doorkit::LocalConsoleWrite(session.sysopName + ", Press F10 to Chat\r\n");
  doorkit::LocalConsoleWrite("Reason : " + Flags().inputLine + "\r\n");
  NewLine();
  doorkit::CallActivity& activity = doorkit::Session().activity;
  activity.paging = true;
  activity.pageReason = Flags().inputLine;
  activity.pageStartMs = doorkit::SessionClockMs();
  doorkit::AnnouncePage(Flags().inputLine);
}

void PlayChatSong() {
  tunes::PlayTune(Settings().chatSong);
  FinishedPagingPrompt();
}

void FinishedPagingPrompt() {
  if (doorkit::Session().ansiEnabled) {
    AnsiFinishedPrompt();
  } else {
    PlainFinishedPrompt();
  }
  doorkit::CallActivity& activity = doorkit::Session().activity;
  activity.paging = false;
  activity.pageReason.clear();
  activity.pageStartMs = 0;
  doorkit::PageEnded();
}

}  // namespace app
