// What a chat takes of the caller's bytes: text and the chat's own keys, never a control byte or
// an escape sequence, so nothing a caller sends can act on either screen.
#pragma once

#include <cstdint>
#include <optional>

namespace doorkit {

class ChatInputFilter {
 public:
  // The byte to type for one received byte, or nothing. Printable ASCII, the code page's bytes
  // 0x80-0xFF, CR and BS are taken (DEL, which many terminals send for their backspace key, as
  // BS); an escape sequence is dropped whole: ESC, its parameters and its final byte, and an
  // OSC, DCS, SOS, PM or APC string up to its terminator. Every other control byte is dropped.
  // nowMs is when the byte was taken: a lone ESC key (nothing after it for a while) ends there,
  // so the key typed next is text again.
  std::optional<uint8_t> Take(uint8_t byte, int64_t nowMs);

 private:
  enum class State { kGround, kEscape, kEscapeIntermediate, kControlSequence, kString, kStringEsc };
  std::optional<uint8_t> Ground(uint8_t byte);
  void AfterEscape(uint8_t byte);

  State state_ = State::kGround;
  int64_t escapeAtMs_ = 0;
};

}  // namespace doorkit
