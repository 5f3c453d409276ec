// UTF-8 callers: the door's CP437 as UTF-8, and what the caller types back as CP437.
#include "platform/utf8_codec.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.hpp"

namespace platform {
namespace {

using namespace platform::literals;

// Checks the conversion between CP437 and UTF-8 both ways by passing strings through it a byte at
// a time. Decode starts a new decoder for each string, so an unfinished character cannot leak into
// the next case and simply yields nothing. Encode needs no state, since each CP437 byte converts
// alone. The last test feeds a decoder directly, to see the output between two bytes.
std::string Decode(const std::string& in) {
  Utf8Decoder decoder;
  std::string out;
  for (char c : in) decoder.Feed(static_cast<uint8_t>(c), out);
  return out;
}

std::string Encode(std::string_view cp437) {
  std::string out;
  for (char c : cp437) AppendCp437AsUtf8(static_cast<uint8_t>(c), out);
  return out;
}

TEST(Utf8Codec, SendsEveryCp437GlyphAsUtf8AndControlsAsControls) {
  EXPECT_EQ(Encode("╔═╗█▄▀░▒▓"_cp), "╔═╗█▄▀░▒▓");
  EXPECT_EQ(Encode("Grüße, Café ■"_cp), "Grüße, Café ■");
  EXPECT_EQ(Encode("\x1b[1;33m\r\n\a\b\x7f"), "\x1b[1;33m\r\n\a\b\x7f");
  EXPECT_EQ(Encode("\xFF"), "\u00A0");
  // Every byte above 0x7F round-trips through the caller's side.
  for (int b = 0x80; b < 0x100; ++b) {
    EXPECT_EQ(Decode(Encode(std::string(1, static_cast<char>(b)))),
              std::string(1, static_cast<char>(b)))
        << b;
  }
}

TEST(Utf8Codec, TakesWhatTheCallerTypesBackToCp437) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;  // CP437 bytes
  };
  // In the cut and malformed cases the byte that breaks a sequence is read again as a possible
  // start. For E0 80 AF x, E0 demands A0 to BF next, so 80 ends the sequence; 80 and AF are then
  // stray and dropped, and only x is left. The control glyphs give '?' because the code page is
  // searched from 0x80 up.
  const Case cases[] = {
      {"ASCII and controls", "ok\r\x1b\x08", "ok\r\x1b\x08"},
      {"accented letters", "Grüße, José", std::string("Grüße, José"_cp)},
      {"box characters typed back", "═║", std::string("═║"_cp)},
      {"no CP437 form", "日本", "??"},
      {"typographic marks", "“it’s”…–", "\"it's\"...-"},
      {"combining accent and byte-order mark carry no character", "e\u0301\uFEFFx", "ex"},
      {"a glyph of the control range is not typed as its control", "←☺⌂", "???"},
      {"a 4-byte character", "\U0001F600!", "?!"},
      {"a stray continuation byte is dropped", "a\x80z", "az"},
      {"a sequence cut by ASCII keeps the ASCII", "a\xC3z", "az"},
      {"a 3-byte sequence cut after two",
       "\xE2\x95"
       "A",
       "A"},
      {"a sequence cut by another lead byte", "\xC3\xC3\xA9", std::string("é"_cp)},
      {"overlong NUL", "\xC0\x80x", "x"},
      {"overlong slash in three bytes", "\xE0\x80\xAFx", "x"},
      {"a surrogate", "\xED\xA0\x80x", "x"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80x", "x"},
      {"bytes that never start UTF-8", "\xF8\xFF\xFEx", "x"},
      {"Latin-1 typed by mistake", "caf\xE9!", "caf!"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.name;
}

TEST(Utf8Codec, AnIncompleteCharacterWaitsForTheRestOfIt) {
  // One decoder must live across both calls: C3 leaves the bits 3 and one byte to come, then A9
  // adds 0x29, giving 3 * 64 + 0x29 = 0xE9, é.
  Utf8Decoder decoder;
  std::string out;
  decoder.Feed(0xC3, out);
  EXPECT_EQ(out, "");
  decoder.Feed(0xA9, out);
  EXPECT_EQ(out, std::string("é"_cp));
}

}  // namespace
}  // namespace platform
