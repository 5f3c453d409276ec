// What an attached console and the door say to each other over the node's socket, and how the
// socket is named.
//
// The client speaks first, in records of a tag byte and its fixed payload:
//   'A' columns rows   attach as a console of that size (0 for not known: 80 x 25)
//   'I'                ask what the node is doing; the door answers one line and closes
//   'K' byte           an ordinary key (a PC key code other than 0)
//   'X' scan           an extended key (0 followed by the scan code at the door)
//   'W' columns rows   the console's new size
// After 'A' the door sends the local screen as a terminal shows it (UTF-8 glyphs, ANSI colours,
// changed cells only, bells), painted for the console's size. The answer to 'I' is the node's
// description:
//   caller TAB minutes-on TAB "chatting", "paging" or "idle" [TAB reason TAB
//   seconds-since-the-page, while paging] LF
// in UTF-8; readers take the fields they know and ignore any after them. Within the screen bytes
// the door's messages for the sysop, and the description whenever it changes, come as notes
// (console_note.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// One record; a and b are its payload, as far as its tag has one.
struct ShareRecord {
  uint8_t tag = 0;
  uint8_t a = 0;
  uint8_t b = 0;
  bool operator==(const ShareRecord&) const = default;
};

// The record's bytes: its tag and as much payload as the tag takes (nothing for no tag).
std::string EncodeRecord(const ShareRecord& record);

enum class RecordRead { kRecord, kIncomplete, kBroken };
// Takes the record at the front of *bytes into *record. kIncomplete leaves *bytes as it was, to
// wait for the rest; kBroken is a byte that is no record's tag: the peer does not speak this.
RecordRead DecodeRecord(std::string_view* bytes, ShareRecord* record);

enum class NodeActivity { kIdle, kPaging, kChatting };

// What a node is doing, as its description line says it.
struct NodeDescription {
  std::string caller;  // UTF-8
  int minutes = -1;    // time on; -1 when not known
  NodeActivity activity = NodeActivity::kIdle;
  std::string reason;    // UTF-8; while paging
  int pageSeconds = -1;  // since the page began; -1 when not known or not paging
  bool operator==(const NodeDescription&) const = default;
};

// The description line, without its line end. Tabs and line ends in the texts become spaces, so
// that they can break neither the fields nor the line; what paging adds is left out otherwise.
std::string FormatNodeDescription(const NodeDescription& description);
// Reads a description line (without its line end) as far as it is readable: a field that is
// missing or not a number is not known, a negative number too, and an activity it does not know
// is idle.
NodeDescription ParseNodeDescription(std::string_view line);
// The same but for the seconds that pass during a page.
bool SameActivity(const NodeDescription& a, const NodeDescription& b);

// The node's socket in the runtime directory: "node7.sock".
std::string NodeSocketName(int node);
// The node of such a name; -1 for any other name (a leading zero, a sign, another ending).
int NodeOfSocketName(std::string_view name);

}  // namespace platform::share
