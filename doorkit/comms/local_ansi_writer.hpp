// The local screen's ANSI interpreter: follows the colour, cursor and clear sequences that the door
// sends, so the sysop's screen shows what the caller's terminal shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/console.hpp"
#include "platform/services/services.hpp"
#include "platform/system/constant_init.hpp"

namespace doorkit {

class LocalAnsiWriter {
 public:
  explicit LocalAnsiWriter(platform::Console& console) : console_(&console) {}
  // Bound to a console before its first write.
  constexpr LocalAnsiWriter() = default;
  void Bind(platform::Console& console) { console_ = &console; }

  // Longest sequence kept: the digits past it are dropped, the final byte still acts.
  static constexpr std::size_t kMaxPending = 255;

  // One byte at a time, each shown on its own: the same result as the text written whole.
  void Write(uint8_t c);
  // A text, its runs of plain bytes handed to the console whole.
  void Write(std::string_view text);
  // A colour sequence as AnsiColourCode makes it for the attribute: outside a sequence it leaves
  // just that attribute, whatever was in force, so the text needs no reading.
  void WriteColour(uint8_t attribute, std::string_view sequence) {
    if (pendingSize_ == 0) {
      console_->SetTextAttr(attribute);
    } else {
      Write(sequence);
    }
  }
  // Text that holds no byte the interpreter acts on itself (IsPlain): outside a sequence, the
  // console's to write as it is.
  void WritePlain(std::string_view text) {
    if (pendingSize_ == 0) {
      ConsoleText(text);
    } else {
      Write(text);
    }
  }
  static bool IsPlain(std::string_view text);
  // A cursor position as the door makes it, "ESC [ row ; column H": outside a sequence, with
  // numbers that read back as they are, it is the move alone.
  // Every frame of an animation moves the cursor: made where it is used.
  void WriteCursorPosition(int column, int row, std::string_view sequence) {
    // A number is read to 16 bits, and a sign is no parameter: those positions are read as text.
    constexpr int kRead = 0xFFFF;
    if (pendingSize_ != 0 || column < 0 || row < 0 || column > kRead || row > kRead) {
      Write(sequence);
      return;
    }
    MoveTo(column, row);
  }
  void Reset() {
    pendingSize_ = 0;
    savedX_ = savedY_ = 1;
  }
  std::string_view Pending() const { return {pending_.data(), pendingSize_}; }

 private:
  // Bytes for the console as they are: a short run (an echoed key, a frame's letters) a byte at
  // a time, a longer one whole, with the same cells and cursor either way.
  void ConsoleText(std::string_view text) {
    if (text.size() > kShortRun) {
      console_->Write(text);
      return;
    }
    for (char c : text) console_->Write(static_cast<uint8_t>(c));
  }
  static constexpr std::size_t kShortRun = 4;

  // Out of line, so that the common case (plain bytes, an echo's erase) stays dense.
  [[gnu::noinline]] void InSequence(uint8_t c);
  // A sequence with parameters that the text holds whole, from its ESC at p: acted on, and the
  // byte after it returned; null when the text does not hold one there.
  [[gnu::noinline]] const char* WholeSequence(const char* p, const char* end);
  void Ground(uint8_t c);
  // A byte that EndsARun, outside a sequence.
  void ActOn(uint8_t c);
  [[gnu::cold]] void ActOnRare(uint8_t c);
  void AfterEsc(uint8_t c);
  void AfterBracket(uint8_t c);
  void Collecting(uint8_t c);
  void Finish(uint8_t final, std::string_view params);
  void SelectGraphicRendition(std::string_view params);
  void MoveTo(long x, long y) {
    // Go to ignores targets outside the window; nothing is clamped.
    if (x < 1 || y < 1 || x > 80 || y > 25) return;
    console_->GotoXY(static_cast<int>(x), static_cast<int>(y));
  }

  // What every text looks at first, together; the sequence's bytes after them.
  platform::Console* console_ = nullptr;
  std::size_t pendingSize_ = 0;
  int savedX_ = 1;
  int savedY_ = 1;
  // Empty, ESC, or ESC "[" and the parameters so far.
  std::array<char, kMaxPending> pending_{};
};

// The writer of the local screen in use, bound to the console of the services in use.
extern PARLEYBOX_CONSTINIT LocalAnsiWriter gLocalWriter;
inline LocalAnsiWriter& LocalWriter() {
  gLocalWriter.Bind(*platform::Current().console);
  return gLocalWriter;
}

}  // namespace doorkit
