// What an input field takes of the caller's bytes: what the field may hold and its own keys,
// never another control byte or an escape sequence, so nothing a caller sends acts on a screen.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

namespace doorkit {

// The fields that echo or store what a caller types, each with what it may hold.
enum class InputField {
  kLine,      // line input: printable ASCII; BS, CR, Ctrl-N, Ctrl-U and Ctrl-X are its keys
  kNumber,    // number input: printable ASCII (the number's text); BS and CR
  kChat,      // the split chat: printable ASCII and the code page's 0x80-0xFF; CR, BS (DEL as BS)
  kLineChat,  // the line chat: as kChat, and FF, which clears both screens
};

class CallerInputFilter {
 public:
  explicit CallerInputFilter(InputField field) : field_(field) {}
  // The byte the field takes for one received byte, or nothing. An escape sequence is dropped
  // whole: ESC, its parameters and its final byte, and an OSC, DCS, SOS, PM or APC string up to
  // its terminator; CAN and SUB abandon one. nowMs is when the byte was taken: a lone ESC key
  // (nothing after it for a while) ends there, so the key typed next counts again.
  std::optional<uint8_t> Take(uint8_t byte, int64_t nowMs);
  // The same, with now() asked for the moment only where it matters: a typed key outside a
  // sequence (printable, Enter or backspace) is every field's, at any moment.
  template <std::invocable Now>
  std::optional<uint8_t> Take(uint8_t byte, Now&& now) {
    if (state_ == State::kGround && EveryFieldTakes(byte)) return byte;
    return Take(byte, static_cast<int64_t>(now()));
  }

 private:
  enum class State { kGround, kEscape, kEscapeIntermediate, kControlSequence, kString, kStringEsc };
  static bool EveryFieldTakes(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\r' || byte == '\b';
  }
  std::optional<uint8_t> Ground(uint8_t byte) const;
  void AfterEscape(uint8_t byte);

  InputField field_;
  State state_ = State::kGround;
  int64_t escapeAtMs_ = 0;
};

}  // namespace doorkit
