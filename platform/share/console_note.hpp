// A note from the door to its attached consoles, inside the stream of screen bytes: an APC
// string that terminals ignore, taken out by the attach client and the web console. A message
// is for the sysop to read; the node's state says what the node is doing whenever that changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/share/console_share_protocol.hpp"

namespace platform {

enum class NoteKind { kMessage, kState };

struct ConsoleNote {
  NoteKind kind = NoteKind::kMessage;
  std::string text;  // the message; or the node's description line
  bool operator==(const ConsoleNote&) const = default;
};

// ESC _ "parleybox-note;" text ESC \ ; control bytes in the text become spaces.
std::string EncodeConsoleNote(std::string_view text);
// ESC _ "parleybox-state;" description line ESC \ ; a reader that knows only messages drops it.
std::string EncodeStateNote(const share::NodeDescription& description);

// Splits what the door sends into the bytes for the terminal and the notes, across reads.
class ConsoleNoteReader {
 public:
  // Appends to *screen the bytes that are not part of a note, and to *notes each note ended here.
  void Feed(std::string_view bytes, std::string* screen, std::vector<ConsoleNote>* notes);

 private:
  enum class State { kGround, kEscape, kNote, kNoteEscape };
  // A byte inside a note: its text, or the ESC that may end it.
  void TakeNoteByte(char c);
  // A byte after an ESC that began nothing here: another ESC may begin a note, any other byte is
  // the screen's.
  void AfterEscape(char c, std::string* screen);
  State state_ = State::kGround;
  std::string note_;
};

}  // namespace platform
