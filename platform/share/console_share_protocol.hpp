// What an attached console and the door say to each other over the node's socket.
//
// The client speaks first, in records of a tag byte and its fixed payload:
//   'A' columns rows   attach as a console of that size (0 for not known: 80 x 25)
//   'I'                ask what the node is doing; the door answers one line and closes
//   'K' byte           an ordinary key (a PC key code other than 0)
//   'X' scan           an extended key (0 followed by the scan code at the door)
//   'W' columns rows   the console's new size
// After 'A' the door sends the local screen as a terminal shows it (UTF-8 glyphs, ANSI colours,
// changed cells only, bells), painted for the console's size. The answer to 'I' is
// caller TAB minutes-on TAB "chatting", "paging" or "idle" [TAB reason TAB seconds-since-the-page,
// while paging] LF, in UTF-8; readers take the fields they know and ignore any after them. Within
// the screen bytes a message of the door for the sysop comes as a note (console_note.hpp).
#pragma once

#include <cstdint>

namespace platform::share {

inline constexpr uint8_t kAttach = 'A';
inline constexpr uint8_t kInfo = 'I';
inline constexpr uint8_t kKey = 'K';
inline constexpr uint8_t kExtendedKey = 'X';
inline constexpr uint8_t kWindowSize = 'W';

// The payload that follows a tag; -1 for a tag that is not one.
constexpr int PayloadSize(uint8_t tag) {
  switch (tag) {
    case kAttach:
    case kWindowSize:
      return 2;
    case kKey:
    case kExtendedKey:
      return 1;
    case kInfo:
      return 0;
    default:
      return -1;
  }
}

// The key that detaches an attached console: Ctrl-], as telnet has it. Never sent to the door.
inline constexpr uint8_t kDetachKey = 0x1D;

}  // namespace platform::share
