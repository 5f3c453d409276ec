// A note from the door to its attached consoles, inside the stream of screen bytes: an APC
// string that terminals ignore, taken out and shown by the attach client.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ESC _ "parleybox-note;" text ESC \ ; control bytes in the text become spaces.
std::string EncodeConsoleNote(std::string_view text);

// Splits what the door sends into the bytes for the terminal and the notes, across reads.
class ConsoleNoteReader {
 public:
  // Appends to *screen the bytes that are not part of a note, and to *notes each note ended here.
  void Feed(std::string_view bytes, std::string* screen, std::vector<std::string>* notes);

 private:
  enum class State { kGround, kEscape, kNote, kNoteEscape };
  State state_ = State::kGround;
  std::string note_;
};

}  // namespace platform
