// Strict UTF-8: the one decoder, a byte at a time for streams and a character at a time for
// whole strings, and the one encoder; overlong forms, surrogates and code points past U+10FFFF
// are never characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Appends the UTF-8 form of a code point; one that UTF-8 cannot carry (a surrogate, anything past
// U+10FFFF) goes out as U+FFFD, so the encoder never writes what the decoder refuses.
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 a byte at a time, for bytes that arrive in pieces. The byte after a lead byte is held to
// the range that leaves out overlong forms, surrogates and code points past U+10FFFF, so a
// sequence that can never be a character breaks at the first byte that shows it (as the WHATWG
// decoder does), and a byte that breaks a sequence is given back to be read afresh: nothing
// after a broken character is lost.
class Utf8StreamDecoder {
 public:
  enum class Step {
    kPending,    // the byte belongs to a character still to be finished
    kCharacter,  // a character ends with this byte: CodePoint()
    kInvalid,    // the byte starts no character: a continuation byte alone, C0, C1, F5-FF
    kBroken,     // the character begun before is none; this byte was not taken: feed it again
  };

  constexpr Step Feed(uint8_t byte) {
    if (need_ > 0) {
      if (byte < lower_ || byte > upper_) {
        need_ = 0;
        return Step::kBroken;
      }
      cp_ = (cp_ << 6) | (byte & 0x3F);
      lower_ = 0x80;
      upper_ = 0xBF;
      return --need_ == 0 ? Step::kCharacter : Step::kPending;
    }
    lower_ = 0x80;
    upper_ = 0xBF;
    if (byte < 0x80) {
      cp_ = byte;
      return Step::kCharacter;
    }
    if (byte >= 0xC2 && byte <= 0xDF) {
      need_ = 1;
      cp_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      need_ = 2;
      cp_ = byte & 0x0F;
      if (byte == 0xE0) lower_ = 0xA0;  // overlong below U+0800
      if (byte == 0xED) upper_ = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      need_ = 3;
      cp_ = byte & 0x07;
      if (byte == 0xF0) lower_ = 0x90;  // overlong below U+10000
      if (byte == 0xF4) upper_ = 0x8F;  // past U+10FFFF
    } else {
      return Step::kInvalid;  // C0 and C1 only ever start overlong forms
    }
    return Step::kPending;
  }

  constexpr char32_t CodePoint() const { return cp_; }
  // Whether a character has begun and not ended.
  constexpr bool Pending() const { return need_ > 0; }
  // An unfinished character is given up.
  constexpr void Reset() { need_ = 0; }

 private:
  int need_ = 0;  // continuation bytes still to come
  char32_t cp_ = 0;
  uint8_t lower_ = 0x80;  // the range of the next continuation byte
  uint8_t upper_ = 0xBF;
};

struct Utf8Character {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: the text does not start with a whole character
};

// The character at the start of text. Where there is none (text empty, cut short, or not
// UTF-8), the caller takes the first byte alone, as one unreadable byte.
constexpr Utf8Character DecodeUtf8(std::string_view text) {
  Utf8StreamDecoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (decoder.Feed(static_cast<uint8_t>(text[i]))) {
      case Utf8StreamDecoder::Step::kPending:
        continue;
      case Utf8StreamDecoder::Step::kCharacter:
        return {decoder.CodePoint(), i + 1};
      case Utf8StreamDecoder::Step::kInvalid:
      case Utf8StreamDecoder::Step::kBroken:
        return {};
    }
  }
  return {};
}

}  // namespace platform
