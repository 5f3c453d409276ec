// The end-to-end screen over the shared libvterm wrapper: charsets, form feeds, text searches.
#include "tests/e2e/terminal_screen.hpp"

#include "platform/charset/cp437.hpp"

namespace e2e {

void TerminalScreen::Feed(std::string_view bytes) {
  // Runs between form feeds go to the emulator as they are; a form feed clears the screen only
  // where the caller's terminal program does so.
  while (!bytes.empty()) {
    std::size_t ff = formFeedClears_ ? bytes.find('\x0c') : std::string_view::npos;
    std::string_view run = bytes.substr(0, ff);
    if (charset_ == Charset::kCp437) {
      screen_.Feed(run);
    } else {
      screen_.FeedUtf8(run);
    }
    if (ff == std::string_view::npos) return;
    screen_.FeedUtf8("\x1b[2J\x1b[H");
    bytes.remove_prefix(ff + 1);
  }
}

std::string TerminalScreen::Row(int y) const {
  std::string s;
  for (int x = 1; x <= columns_; ++x) s += static_cast<char>(CharAt(x, y));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string TerminalScreen::Dump() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) {
    std::string row = Row(y);
    std::string line = platform::Cp437ToUtf8(row);
    // Appended piece by piece: a chain of + on temporaries trips a false -Wrestrict at -O2.
    if (y < 10) out += ' ';
    out += std::to_string(y);
    out += '|';
    out += line;
    out += '\n';
  }
  return out;
}

bool TerminalScreen::Contains(std::string_view cp437Text) const {
  for (int y = 1; y <= rows_; ++y) {
    std::string row;
    for (int x = 1; x <= columns_; ++x) row += static_cast<char>(CharAt(x, y));
    if (row.find(cp437Text) != std::string::npos) return true;
  }
  return false;
}

bool TerminalScreen::ContainsAnyCase(std::string_view cp437Text) const {
  auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : char(c); };
  std::string wanted;
  for (char c : cp437Text) wanted += fold(static_cast<uint8_t>(c));
  for (int y = 1; y <= rows_; ++y) {
    std::string row;
    for (int x = 1; x <= columns_; ++x) row += fold(CharAt(x, y));
    if (row.find(wanted) != std::string::npos) return true;
  }
  return false;
}

}  // namespace e2e
