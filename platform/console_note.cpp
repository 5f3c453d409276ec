// Notes to attached consoles: encoding, and taking them out of the screen bytes.
#include "platform/console_note.hpp"

namespace platform {

namespace {
constexpr std::string_view kPrefix = "parleybox-note;";
constexpr std::size_t kMaxNote = 1024;  // a longer one is cut, never held without end
}  // namespace

std::string EncodeConsoleNote(std::string_view text) {
  std::string out = "\x1b_";
  out += kPrefix;
  for (char c : text.substr(0, kMaxNote)) {
    auto b = static_cast<unsigned char>(c);
    out += b < 0x20 || b == 0x7F ? ' ' : c;
  }
  out += "\x1b\\";
  return out;
}

void ConsoleNoteReader::Feed(std::string_view bytes, std::string* screen,
                             std::vector<std::string>* notes) {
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
          state_ = c == '\x1b' ? State::kEscape : State::kGround;
          if (c != '\x1b') *screen += c;
        }
        break;
      case State::kNote:
        if (c == '\x1b') {
          state_ = State::kNoteEscape;
        } else if (note_.size() < kPrefix.size() + kMaxNote) {
          note_ += c;
        }
        break;
      case State::kNoteEscape:
        // ESC \ ends the note; the door never puts an ESC inside one.
        state_ = State::kGround;
        if (note_.compare(0, kPrefix.size(), kPrefix) == 0) {
          notes->push_back(note_.substr(kPrefix.size()));
        }
        if (c != '\\') {
          state_ = c == '\x1b' ? State::kEscape : State::kGround;
          if (c != '\x1b') *screen += c;
        }
        break;
    }
  }
}

}  // namespace platform
