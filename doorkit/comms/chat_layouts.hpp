// The two layouts of a chat, run by ChatMode between its entry and its exit.
#pragma once

#include <cstdint>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/screen_image.hpp"

namespace doorkit {

// What ChatMode remembered at entry, given back when the chat ends.
struct ChatEntry {
  int64_t enteredMs = 0;  // the session clock, for the line layout's once-a-minute refresh
  DoorCursor cursor;      // each screen's own: lines for the sysop alone may have set them apart
  int16_t foreground = 7;
  int16_t background = 0;
  ScreenImage image{};
  ScreenImage callerImage{};  // the caller's own screen, without the sysop's lines
};

// Each runs until the sysop's ESC, then clears both screens and repaints the image of entry.
void RunSplitLayout(const ChatEntry& entry);
void RunLineLayout(const ChatEntry& entry);

// Program-wide flag behind ChatActive.
void SetChatActive(bool active);

}  // namespace doorkit
