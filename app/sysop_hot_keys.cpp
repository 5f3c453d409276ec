// The door's hot-key table.
#include "app/sysop_hot_keys.hpp"

#include <string_view>

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/drop_to_dos.hpp"
#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/end_of_run.hpp"

namespace app {

namespace {

// F10 pressed while the tune plays opens the chat once the tune has ended; the sysop sees at once
// that it was taken, on the status line that every attached console shows too.
constexpr std::string_view kChatAfterTheTune = "[F10] Chat opens when the tune ends";

void StartChat() {
  if (doorkit::ChatActive()) return;
  doorkit::SetStatusNotice("");
  doorkit::ChatMode();
}

void ChatAfterTheTune() {
  doorkit::SetStatusNotice(kChatAfterTheTune);
  doorkit::ChatAsked();
}

}  // namespace

void InstallSysopHotKeys() {
  using namespace doorkit::scan;
  doorkit::InstallHotKeys({
      {kF6, doorkit::TakeFiveMinutes, true},
      {kF7, doorkit::GiveFiveMinutes, true},
      {kF9, [] { doorkit::EndRun(0, doorkit::RunEndCause::kSysopHangUp); }, true},
      {kF10, StartChat, false, ChatAfterTheTune},
      {kHome, doorkit::ToggleStatusHelp, true},
      {kAltD, doorkit::DropToDos, false},
  });
}

}  // namespace app
