// Strict UTF-8: what the decoder makes of well-formed, broken and forbidden sequences, a byte at
// a time and a character at a time, and what the encoder writes.
#include "platform/charset/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// The stream decoder's reading of the bytes, each error as U+FFFD, and a byte that broke a
// sequence read afresh; a character still unfinished at the end is one error.
std::u32string Stream(std::string_view bytes) {
  Utf8StreamDecoder decoder;
  std::u32string out;
  for (char c : bytes) {
    auto byte = static_cast<uint8_t>(c);
    Utf8StreamDecoder::Step step = decoder.Feed(byte);
    if (step == Utf8StreamDecoder::Step::kBroken) {
      out += kReplacementCharacter;
      step = decoder.Feed(byte);
    }
    if (step == Utf8StreamDecoder::Step::kCharacter) out += decoder.CodePoint();
    if (step == Utf8StreamDecoder::Step::kInvalid) out += kReplacementCharacter;
  }
  if (decoder.Pending()) out += kReplacementCharacter;
  return out;
}

TEST(Utf8Decoder, WellFormedBrokenAndForbiddenSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string stream;    // as the stream decoder reads it, errors as U+FFFD
    std::size_t firstLength;  // DecodeUtf8's length of the first character, 0 for none
    char32_t first;
  };
  const Case cases[] = {
      {"ASCII", "Az", U"Az", 1, U'A'},
      {"NUL is a character", std::string("\0x", 2), std::u32string(U"\0x", 2), 1, 0},
      {"two bytes", "\xC3\xA9!", U"é!", 2, U'é'},
      {"three bytes", "\xE2\x82\xAC", U"€", 3, U'€'},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600", 4, U'\U0001F600'},
      {"the least of two bytes", "\xC2\x80", U"\u0080", 2, 0x80},
      {"the least of three bytes", "\xE0\xA0\x80", U"\u0800", 3, 0x800},
      {"the least of four bytes", "\xF0\x90\x80\x80", U"\U00010000", 4, 0x10000},
      {"the last before the surrogates", "\xED\x9F\xBF", U"\uD7FF", 3, 0xD7FF},
      {"the first after the surrogates", "\xEE\x80\x80", U"\uE000", 3, 0xE000},
      {"the last code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", 4, 0x10FFFF},
      {"overlong NUL", "\xC0\x80", U"\uFFFD\uFFFD", 0, 0},
      {"overlong ESC", "\xC0\x9B", U"\uFFFD\uFFFD", 0, 0},
      {"overlong DEL", "\xC1\xBF", U"\uFFFD\uFFFD", 0, 0},
      {"overlong slash in three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", 0, 0},
      {"overlong in three bytes, the most", "\xE0\x9F\xBF", U"\uFFFD\uFFFD\uFFFD", 0, 0},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0, 0},
      {"a high surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", 0, 0},
      {"a low surrogate", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD", 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0, 0},
      {"lead bytes that never start UTF-8", "\xF5\xF8\xFE\xFF", U"\uFFFD\uFFFD\uFFFD\uFFFD", 0, 0},
      {"a continuation byte alone", "\x80z", U"\uFFFDz", 0, 0},
      {"cut by ASCII, which is kept", "\xC3z", U"\uFFFDz", 0, 0},
      {"cut after two of three", "\xE2\x82z", U"\uFFFDz", 0, 0},
      {"cut by another lead byte", "\xC3\xC3\xA9", U"\uFFFDé", 0, 0},
      {"cut by ESC", "\xF0\x9F\x1B", U"\uFFFD\x1B", 0, 0},
      {"unfinished at the end", "\xF0\x9F\x98", U"\uFFFD", 0, 0},
      {"Latin-1 by mistake", "caf\xE9!", U"caf\uFFFD!", 1, U'c'},
      {"empty", "", U"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stream(c.bytes), c.stream) << c.name;
    Utf8Character first = DecodeUtf8(c.bytes);
    EXPECT_EQ(first.length, c.firstLength) << c.name;
    if (c.firstLength > 0) {
      EXPECT_EQ(first.codePoint, c.first) << c.name;
    }
  }
}

TEST(Utf8Decoder, ResetGivesUpAnUnfinishedCharacter) {
  Utf8StreamDecoder decoder;
  EXPECT_EQ(decoder.Feed(0xE2), Utf8StreamDecoder::Step::kPending);
  EXPECT_TRUE(decoder.Pending());
  decoder.Reset();
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Feed(0x82), Utf8StreamDecoder::Step::kInvalid);
}

TEST(Utf8Encoder, WritesTheShortestFormAndNeverWhatTheDecoderRefuses) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},      // a surrogate: U+FFFD
      {0xDFFF, "\xEF\xBF\xBD"},      // a surrogate: U+FFFD
      {0x110000, "\xEF\xBF\xBD"},    // past the last code point: U+FFFD
      {0xFFFFFFFF, "\xEF\xBF\xBD"},  // nothing of it survives
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

TEST(Utf8Encoder, EveryCodePointRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    AppendUtf8(bytes, cp);
    Utf8Character back = DecodeUtf8(bytes);
    ASSERT_EQ(back.length, bytes.size()) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_EQ(back.codePoint, cp);
  }
}

}  // namespace
}  // namespace platform
