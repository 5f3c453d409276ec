// CP437 texts as UTF-8 and back: glyphs, the control bytes a terminal must still get, and UTF-8
// that is not whole.
#include "platform/charset/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace platform::literals;

// Checks literal texts in both directions, then shows that each byte of the upper half comes back
// from UTF-8 as itself.
TEST(Cp437Text, AsUtf8WithGlyphsOrWithControls) {
  EXPECT_EQ(Cp437ToUtf8("Caf\x82 \xDB\xB0"), "Café █░");
  // The explicit length keeps the NUL, which would otherwise end the string after one byte.
  EXPECT_EQ(Cp437ToUtf8(std::string("\x01\x00\x1B\x7F", 4)), "☺ ←⌂") << "every byte its glyph";
  EXPECT_EQ(Cp437ToUtf8KeepingControls("\x1b[0m\r\n\x07\x7F\xFF"), "\x1b[0m\r\n\x07\x7F\u00A0")
      << "controls act on the terminal";
  // Starts at 0x80 because lower bytes are copied without the table.
  for (int b = 0x80; b < 0x100; ++b) {
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8KeepingControls(byte)), byte) << b;
  }
}

TEST(Cp437Text, FromUtf8EachUnreadableByteIsOneQuestionMark) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  };
  // ED A0 80 breaks at A0, so its three bytes give three question marks, while a well-formed
  // character without a CP437 byte gives one for its whole length.
  const Case cases[] = {
      {"ASCII", "COM1: no such file", "COM1: no such file"},
      {"letters and boxes", "Grüße ■ ╔═╗", std::string("Grüße ■ ╔═╗"_cp)},
      {"no CP437 form", "日本", "??"},
      {"overlong NUL", "a\xC0\x80z", "a??z"},
      {"overlong ESC", "\xC0\x9B[2J", "??[2J"},
      {"overlong slash", "..\xE0\x80\xAF", "..???"},
      {"a surrogate", "\xED\xA0\x80!",
       "??"
       "?!"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"cut at the end", "caf\xC3", "caf?"},
      {"Latin-1 by mistake", "caf\xE9!", "caf?!"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.name;
}

}  // namespace
}  // namespace platform
