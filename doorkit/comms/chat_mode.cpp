// Chat mode's entry and exit: what is remembered, the choice of layout, and the hand-back.
#include "doorkit/comms/chat_mode.hpp"

#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/chat_layouts.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/log/door_log.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

int& ChatCount() {
  static int count = 0;
  return count;
}

// However the chat is left, the run ending inside it included, it is no longer active.
struct ChatActiveScope {
  ChatActiveScope() { SetChatActive(true); }
  ~ChatActiveScope() { SetChatActive(false); }
  ChatActiveScope(const ChatActiveScope&) = delete;
  ChatActiveScope& operator=(const ChatActiveScope&) = delete;
};

// A caller whose terminal answered the ANSI query gets the split layout with positions and
// colours, so for the chat, up to the hand-back, the caller counts as an ANSI caller.
struct AnsiForChat {
  bool saved = Session().ansiEnabled;
  AnsiForChat() { Session().ansiEnabled = true; }
  ~AnsiForChat() { Session().ansiEnabled = saved; }
  AnsiForChat(const AnsiForChat&) = delete;
  AnsiForChat& operator=(const AnsiForChat&) = delete;
};

void GiveBack(const ChatEntry& entry) {
  DoorSetColour(entry.foreground, entry.background);
  DoorPrint(" \b");
  DoorGotoCursor(entry.cursor);
}

}  // namespace

void SetChatActive(bool active) {
  CallActivity& activity = Session().activity;
  activity.chatting = active;
  // A chat answers a page in progress: the page is over, though its prompt may still wait for
  // the caller's key.
  if (active) {
    activity.paging = false;
    activity.pageReason.clear();
    activity.pageStartMs = 0;
  }
}

bool ChatActive() {
  return Session().activity.chatting;
}

int ChatsHeld() {
  return ChatCount();
}

void ChatAsked() {
  LogChatAsked();
}

void ChatMode() {
  ChatActiveScope active;
  ++ChatCount();
  ChatEntry entry;
  entry.enteredMs = SessionClockMs();
  entry.cursor = DoorWhere();
  entry.foreground = DoorForeground();
  entry.background = DoorBackground();
  SaveScreenBlock(1, 1, platform::kScreenColumns, platform::kScreenRows, entry.image.data());
  entry.callerImage = CallerView().Cells();
  LogChatStart();
  if (Session().ansiEnabled || DetectAnsi()) {
    AnsiForChat ansi;
    RunSplitLayout(entry);
    GiveBack(entry);
  } else {
    RunLineLayout(entry);
    GiveBack(entry);
  }
  LogChatEnd();
}

}  // namespace doorkit
