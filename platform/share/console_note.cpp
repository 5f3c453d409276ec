// Notes to attached consoles: encoding, and taking them out of the screen bytes.
#include "platform/share/console_note.hpp"

#include <algorithm>

namespace platform {

namespace {
constexpr std::string_view kPrefix = "parleybox-note;";
constexpr std::string_view kStatePrefix = "parleybox-state;";
constexpr std::size_t kLongestPrefix = std::max(kPrefix.size(), kStatePrefix.size());
// A longer one is cut, never held without end; a description (two texts of up to 255 CP437
// characters, each up to three bytes in UTF-8) always fits.
constexpr std::size_t kMaxNote = 4096;

// Control bytes become spaces, but for the tabs between a description's fields: an ESC would
// end the note early, and the others have no place in it.
std::string Encode(std::string_view prefix, std::string_view text, bool keepTabs) {
  std::string out = "\x1b_";
  out += prefix;
  for (char c : text.substr(0, kMaxNote)) {
    auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 && !(keepTabs && c == '\t')) || b == 0x7F ? ' ' : c;
  }
  out += "\x1b\\";
  return out;
}

// The note a finished APC string is, if it is one of the door's.
void TakeNote(std::string_view apc, std::vector<ConsoleNote>* notes) {
  if (apc.starts_with(kPrefix)) {
    notes->push_back({NoteKind::kMessage, std::string(apc.substr(kPrefix.size()))});
  } else if (apc.starts_with(kStatePrefix)) {
    notes->push_back({NoteKind::kState, std::string(apc.substr(kStatePrefix.size()))});
  }
}

}  // namespace

std::string EncodeConsoleNote(std::string_view text) {
  return Encode(kPrefix, text, false);
}

std::string EncodeStateNote(const share::NodeDescription& description) {
  return Encode(kStatePrefix, share::FormatNodeDescription(description), true);
}

void ConsoleNoteReader::Feed(std::string_view bytes, std::string* screen,
                             std::vector<ConsoleNote>* notes) {
  for (char c : bytes) {
    switch (state_) {
      case State::kGround:
        if (c == '\x1b') {
          state_ = State::kEscape;
        } else {
          *screen += c;
        }
        break;
      case State::kEscape:
        if (c == '_') {
          state_ = State::kNote;
          note_.clear();
        } else {
          // Not a note: the ESC and this byte belong to the screen.
          *screen += '\x1b';
          AfterEscape(c, screen);
        }
        break;
      case State::kNote:
        TakeNoteByte(c);
        break;
      case State::kNoteEscape:
        // ESC \ ends the note; the door never puts an ESC inside one.
        TakeNote(note_, notes);
        if (c == '\\') {
          state_ = State::kGround;
        } else {
          AfterEscape(c, screen);
        }
        break;
    }
  }
}

void ConsoleNoteReader::TakeNoteByte(char c) {
  if (c == '\x1b') {
    state_ = State::kNoteEscape;
  } else if (note_.size() < kLongestPrefix + kMaxNote) {
    note_ += c;
  }
}

void ConsoleNoteReader::AfterEscape(char c, std::string* screen) {
  if (c == '\x1b') {
    state_ = State::kEscape;
  } else {
    state_ = State::kGround;
    *screen += c;
  }
}

}  // namespace platform
