// The input fields' filter of the caller's bytes: a small state machine after ECMA-48's sequence
// forms, and what each field may hold.
#include "doorkit/comms/caller_input_filter.hpp"

namespace doorkit {

namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCtrlN = 0x0E;  // ends a line as Enter does
constexpr uint8_t kCtrlU = 0x15;  // Ctrl-U and Ctrl-X erase a line
constexpr uint8_t kCtrlX = 0x18;
constexpr uint8_t kCancel = kCtrlX;  // CAN and SUB abandon a sequence
constexpr uint8_t kSubstitute = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kBell = 0x07;  // ends an OSC string, as xterm takes it
constexpr uint8_t kDelete = 0x7F;
// A terminal sends a key's sequence in one go; an ESC with nothing after it this long was the
// ESC key itself.
constexpr int64_t kLoneEscapeMs = 50;

}  // namespace

std::optional<uint8_t> CallerInputFilter::Ground(uint8_t byte) const {
  if (EveryFieldTakes(byte)) return byte;
  switch (field_) {
    case InputField::kLine:
      if (byte == kCtrlN || byte == kCtrlU || byte == kCtrlX) return byte;
      return std::nullopt;
    case InputField::kNumber:
      return std::nullopt;
    case InputField::kLineChat:
      if (byte == kFormFeed) return byte;
      [[fallthrough]];
    case InputField::kChat:
      // Many terminals send DEL for their backspace key.
      if (byte == kDelete) return kBackspace;
      if (byte > kDelete) return byte;
      return std::nullopt;
  }
  return std::nullopt;
}

void CallerInputFilter::AfterEscape(uint8_t byte) {
  switch (byte) {
    case '[':  // CSI
      state_ = State::kControlSequence;
      return;
    case ']':  // OSC
    case 'P':  // DCS
    case 'X':  // SOS
    case '^':  // PM
    case '_':  // APC
      state_ = State::kString;
      return;
    default:
      // nF sequences gather intermediates; anything else is the final byte of a two-byte one.
      state_ = byte >= 0x20 && byte <= 0x2F ? State::kEscapeIntermediate : State::kGround;
      return;
  }
}

std::optional<uint8_t> CallerInputFilter::Take(uint8_t byte, int64_t nowMs) {
  if (state_ == State::kEscape && nowMs - escapeAtMs_ > kLoneEscapeMs) state_ = State::kGround;
  if (byte == kEscape) {
    // An ESC inside a string may begin its terminator (ESC \); anywhere else it starts afresh.
    state_ = state_ == State::kString ? State::kStringEsc : State::kEscape;
    escapeAtMs_ = nowMs;
    return std::nullopt;
  }
  if (byte == kCancel || byte == kSubstitute) {
    state_ = State::kGround;
    return Ground(byte);  // Ctrl-X is also a line's erase key
  }
  switch (state_) {
    case State::kGround:
      return Ground(byte);
    case State::kEscape:
      if (byte < 0x20) return Ground(byte);  // a control inside a sequence acts as a terminal's
      AfterEscape(byte);
      return std::nullopt;
    case State::kEscapeIntermediate:
      if (byte < 0x20) return Ground(byte);
      if (byte > 0x2F) state_ = State::kGround;
      return std::nullopt;
    case State::kControlSequence:
      if (byte < 0x20) return Ground(byte);
      // Parameters 0x30-0x3F and intermediates 0x20-0x2F go on; 0x40-0x7E is the final byte.
      if (byte >= 0x40) state_ = State::kGround;
      return std::nullopt;
    case State::kString:
      if (byte == kBell) state_ = State::kGround;
      return std::nullopt;
    case State::kStringEsc:
      // ESC \ is the string terminator; ESC and anything else ends the string and begins anew.
      if (byte == '\\') {
        state_ = State::kGround;
      } else {
        AfterEscape(byte);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace doorkit
