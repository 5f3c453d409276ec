// Whether a stream of terminal bytes stands between characters and escape sequences, so that
// bytes of one's own are never written into the middle of another writer's.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/charset/utf8.hpp"

namespace platform {

// Follows UTF-8 characters and the ESC and CSI sequences far enough to tell their ends. Any
// other escape is taken to end at its second byte.
class ByteBoundary {
 public:
  void Feed(std::string_view bytes) {
    for (char ch : bytes) Step(static_cast<uint8_t>(ch));
  }
  bool Ground() const { return state_ == State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kUtf8 };
  void Step(uint8_t b) {
    switch (state_) {
      case State::kEscape:
        state_ = b == '[' ? State::kCsi : State::kGround;
        return;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) state_ = State::kGround;
        return;
      case State::kUtf8:
        switch (utf8_.Feed(b)) {
          case Utf8StreamDecoder::Step::kPending:
            return;
          case Utf8StreamDecoder::Step::kCharacter:
            state_ = State::kGround;
            return;
          case Utf8StreamDecoder::Step::kInvalid:
          case Utf8StreamDecoder::Step::kBroken:
            state_ = State::kGround;  // the byte that broke the character is read afresh
            break;
        }
        break;
      case State::kGround:
        break;
    }
    if (b == 0x1B) {
      state_ = State::kEscape;
    } else if (b >= 0x80 && utf8_.Feed(b) == Utf8StreamDecoder::Step::kPending) {
      state_ = State::kUtf8;
    }
  }
  State state_ = State::kGround;
  Utf8StreamDecoder utf8_;
};

}  // namespace platform
