// The line layout of a chat: both sides type into one running text, wrapped at column 80.
#include <array>

#include "doorkit/comms/caller_input_filter.hpp"
#include "doorkit/comms/chat_layouts.hpp"
#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/key_input.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kWrapColumn = 80;
constexpr int64_t kRefreshSeconds = 60;
constexpr uint16_t kEndedPauseMs = 1000;

int64_t SecondOf(int64_t ms) {
  return ms / 1000 - (ms % 1000 < 0);
}

void TypeByte(uint8_t k) {
  switch (k) {
    case '\r':
      DoorPrintLine("");
      DoorPrintLine("");
      break;
    case ' ':
      DoorPrint(" ");
      break;
    case '\b':
      // Erased on the caller's screen too, as on the sysop's; nothing to erase in column 1.
      if (platform::Current().console->WhereX() != 1) DoorPrint("\b \b");
      break;
    default:
      ChatTypeWrapped(k);
      break;
  }
}

}  // namespace

void ChatTypeWrapped(uint8_t k) {
  const Text key(1, static_cast<char>(k));
  const platform::Console& console = *platform::Current().console;
  if (console.WhereX() != kWrapColumn) {
    DoorPrint(key);
    return;
  }
  std::array<uint8_t, (kWrapColumn - 1) * 2> cells{};
  auto row = static_cast<int16_t>(console.CursorRow());
  SaveScreenBlock(1, row, kWrapColumn - 1, row, cells.data());
  auto charAt = [&cells](int column) { return static_cast<char>(cells[(column - 1) * 2]); };
  int space = 0;
  for (int column = kWrapColumn - 1; column >= 2 && space == 0; --column) {
    if (charAt(column) == ' ') space = column;
  }
  if (space == 0) {
    DoorPrint(key);  // lands in column 80; both screens wrap by themselves
    return;
  }
  int carried = kWrapColumn - 1 - space;
  Text erase;
  for (int i = 0; i < carried; ++i) erase += "\b \b";
  DoorPrint(erase);
  // A space written into column 80 would wrap the local screen before the line end, leaving a
  // blank line that the caller's terminal does not show.
  DoorPrintLine(carried == 0 ? "" : " ");
  Text word;
  for (int column = space + 1; column < kWrapColumn; ++column) word += charAt(column);
  DoorPrint(word);
  DoorPrint(key);
}

void RunLineLayout(const ChatEntry& entry) {
  DoorSetColour(13, 0);
  DoorPrintLine("");
  DoorPrintLine("Chat mode entered..........");
  DoorPrintLine("");
  auto& services = platform::Current();
  int64_t refreshed = SecondOf(entry.enteredMs);
  // A caller's form feed clears the local window as it clears the caller's screen: both go on
  // alike. Every other control and sequence of the caller's is dropped.
  CallerInputFilter fromCaller(InputField::kLineChat);
  for (;;) {
    EndRunIfAsked(LocalMode());
    if (!LocalMode() && !CarrierPresent()) EndRun(0, LineGoneCause());
    if (SecondOf(SessionClockMs()) - refreshed > kRefreshSeconds) {
      DrawStatusLine(false);
      refreshed = SecondOf(SessionClockMs());
    }
    bool took = false;
    if (services.keyboard->KeyPressed()) {
      took = true;
      DoorSetColour(15, 0);
      uint8_t k = SysopKey();
      if (k == kEsc) break;
      if (k != 0) TypeByte(k);
    }
    if (!LocalMode() && RxReady()) {
      took = true;
      if (auto k = fromCaller.Take(static_cast<uint8_t>(RxGet()), services.clock->MonotonicMs())) {
        DoorSetColour(11, 0);
        TypeByte(*k);
      }
    }
    if (!took) DoorWaitForInput(MonotonicAtSessionClock((refreshed + kRefreshSeconds + 1) * 1000));
  }
  SetChatActive(false);
  DoorSetColour(13, 0);
  DoorPrintLine("");
  DoorPrintLine("Chat mode ended..........");
  if (services.display) services.display->Flush(*services.console);
  services.loop->Delay(kEndedPauseMs);
  DoorSetColour(entry.foreground, entry.background);
  DoorClearScreen();
  RepaintScreen(entry.image, entry.callerImage);
}

}  // namespace doorkit
