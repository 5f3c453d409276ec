// The page's keys: what a terminal sends for each key comes out as the door's key records, an
// ESC at the end of a message at once, and the keys that must not reach the door dropped.
#include "platform/web/browser_keys.hpp"

#include <gtest/gtest.h>

#include "platform/charset/cp437.hpp"

namespace platform::web {
namespace {

TEST(BrowserKeys, TerminalBytesBecomeKeyRecords) {
  struct Case {
    std::string_view bytes;
    std::string records;
  };
  const Case cases[] = {
      {"\x1b[21~", std::string("X\x44")},               // F10 answers a page
      {"\x1b", std::string("K\x1b")},                   // ESC ends chat, without waiting for more
      {"\x1b[20~", std::string("X\x43")},               // F9
      {"\x1b[17~\x1b[18~", std::string("X\x40X\x41")},  // F6, F7
      {"\x1b[H", std::string("X\x47")},                 // Home
      {"hi\r", std::string("Kh") + "Ki" + "K\r"},
      {"\x7f", std::string("K\x08")},      // Backspace
      {"\xc3\xa9", std::string("K\x82")},  // é as typed on a phone, CP437 for the door
      {"\x1b"
       "d",
       std::string()},              // Alt+D: the shell, never from afar
      {"\x1d", std::string()},      // the attach client's detach key
      {"\x1b[99~", std::string()},  // a sequence nobody knows types nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    BrowserKeys keys;
    EXPECT_EQ(keys.Translate(c.bytes, 1000), c.records);
  }
}

// A character is text: only printable code page 437 reaches the door, so a glyph of a control
// byte (the arrow that stands for ESC, the note for CR) cannot end a chat or hang up.
TEST(BrowserKeys, CharactersNeverBecomeControls) {
  for (int byte = 1; byte < 256; ++byte) {
    std::string utf8;
    AppendUtf8(utf8, Cp437Glyph(static_cast<uint8_t>(byte)));
    SCOPED_TRACE(testing::PrintToString(utf8) + " for " + std::to_string(byte));
    bool printable = byte >= 0x20 && byte != 0x7F;
    BrowserKeys keys;
    EXPECT_EQ(keys.Translate(utf8, 1000),
              std::string("K") + (printable ? static_cast<char>(byte) : '?'));
  }
  BrowserKeys keys;
  // Characters the code page lacks are shown as asked for, not lost.
  EXPECT_EQ(keys.Translate("\xe2\x82\xac \xf0\x9f\x98\x80", 1000), std::string("K?K K?"));
  // The same message may still carry real keys, as the bytes a terminal sends.
  EXPECT_EQ(keys.Translate("\xe2\x86\x90\x1b[21~\r", 1000), std::string("K?X\x44K\r"));
}

TEST(BrowserKeys, EachMessageStandsAlone) {
  BrowserKeys keys;
  EXPECT_EQ(keys.Translate("\x1b", 1000), std::string("K\x1b"));
  // The next message's "[A" is text, not the rest of an arrow key.
  EXPECT_EQ(keys.Translate("[A", 1001), std::string("K[KA"));
  // A character cut in two by the page is not half typed.
  EXPECT_EQ(keys.Translate("\xc3", 1002), std::string());
  EXPECT_EQ(keys.Translate("x", 1003), std::string("Kx"));
}

}  // namespace
}  // namespace platform::web
