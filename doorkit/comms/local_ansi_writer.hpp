// The local screen's ANSI interpreter: follows the colour, cursor and clear sequences that the door
// sends, so the sysop's screen shows what the caller's terminal shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/console.hpp"

namespace doorkit {

class LocalAnsiWriter {
 public:
  explicit LocalAnsiWriter(platform::Console& console) : console_(&console) {}
  void Bind(platform::Console& console) { console_ = &console; }

  void Write(uint8_t c);
  void Write(std::string_view text) {
    for (char c : text) Write(static_cast<uint8_t>(c));
  }
  void Reset() {
    pending_.clear();
    savedX_ = savedY_ = 1;
  }
  const std::string& Pending() const { return pending_; }

 private:
  void Ground(uint8_t c);
  void AfterEsc(uint8_t c);
  void AfterBracket(uint8_t c);
  void Collecting(uint8_t c);
  void Finish(uint8_t final, std::string_view params);
  void SelectGraphicRendition(std::string_view params);
  void MoveTo(long x, long y);

  platform::Console* console_;
  std::string pending_;  // empty, ESC, or ESC "[" and the parameters so far
  int savedX_ = 1;
  int savedY_ = 1;
};

// The writer of the local screen in use.
LocalAnsiWriter& LocalWriter();

}  // namespace doorkit
