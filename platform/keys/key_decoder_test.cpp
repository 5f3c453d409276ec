// The key decoder: terminal byte sequences and the PC key codes they give, and the ESC timeout.
#include "platform/keys/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::string Drain(KeyDecoder& decoder) {
  std::string keys;
  while (decoder.HasKey()) keys += static_cast<char>(decoder.TakeKey());
  return keys;
}

// Everything fed at once, then given all the time it needs.
std::string Decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 0);
  decoder.Advance(1000);
  return Drain(decoder);
}

std::string Ext(uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}

struct Case {
  const char* name;
  std::string input;
  std::string keys;
};

TEST(KeyDecoder, SequencesGiveTheirKeyCodes) {
  const std::vector<Case> cases = {
      {"plain text", "aZ9 \r", "aZ9 \r"},
      {"control keys pass", "\x03\t\x08", "\x03\t\x08"},
      {"DEL is backspace", "\x7f", "\b"},
      {"NUL is Ctrl+@, never a bare 0", std::string(1, '\0'), Ext(0x03)},
      // xterm, normal and application cursor mode
      {"xterm up", "\x1b[A", Ext(0x48)},
      {"xterm down", "\x1b[B", Ext(0x50)},
      {"xterm right", "\x1b[C", Ext(0x4D)},
      {"xterm left", "\x1b[D", Ext(0x4B)},
      {"xterm home", "\x1b[H", Ext(0x47)},
      {"xterm end", "\x1b[F", Ext(0x4F)},
      {"app up", "\x1bOA", Ext(0x48)},
      {"app home", "\x1bOH", Ext(0x47)},
      {"app end", "\x1bOF", Ext(0x4F)},
      // SS3 function keys
      {"F1", "\x1bOP", Ext(0x3B)},
      {"F2", "\x1bOQ", Ext(0x3C)},
      {"F3", "\x1bOR", Ext(0x3D)},
      {"F4", "\x1bOS", Ext(0x3E)},
      // VT220
      {"F5", "\x1b[15~", Ext(0x3F)},
      {"F6", "\x1b[17~", Ext(0x40)},
      {"F7", "\x1b[18~", Ext(0x41)},
      {"F8", "\x1b[19~", Ext(0x42)},
      {"F9", "\x1b[20~", Ext(0x43)},
      {"F10", "\x1b[21~", Ext(0x44)},
      {"F11", "\x1b[23~", Ext(0x85)},
      {"F12", "\x1b[24~", Ext(0x86)},
      {"rxvt F1", "\x1b[11~", Ext(0x3B)},
      {"vt home", "\x1b[1~", Ext(0x47)},
      {"insert", "\x1b[2~", Ext(0x52)},
      {"delete", "\x1b[3~", Ext(0x53)},
      {"vt end", "\x1b[4~", Ext(0x4F)},
      {"page up", "\x1b[5~", Ext(0x49)},
      {"page down", "\x1b[6~", Ext(0x51)},
      {"rxvt home", "\x1b[7~", Ext(0x47)},
      {"rxvt end", "\x1b[8~", Ext(0x4F)},
      // Linux console
      {"linux F1", "\x1b[[A", Ext(0x3B)},
      {"linux F3", "\x1b[[C", Ext(0x3D)},
      {"linux F5", "\x1b[[E", Ext(0x3F)},
      // Alt+letter
      {"Alt+D",
       "\x1b"
       "d",
       Ext(0x20)},
      {"Alt+Shift+D",
       "\x1b"
       "D",
       Ext(0x20)},
      {"Alt+A",
       "\x1b"
       "a",
       Ext(0x1E)},
      {"Alt+Z", "\x1bz", Ext(0x2C)},
      // Modifiers give the PC's shifted codes and never leak as text
      {"Ctrl+F1", "\x1b[1;5P", Ext(0x5E)},
      {"Shift+F9", "\x1b[20;2~", Ext(0x5C)},
      {"Ctrl+F10", "\x1b[21;5~", Ext(0x67)},
      {"Alt+F10", "\x1b[21;3~", Ext(0x71)},
      {"Ctrl+Alt+F6 is Alt", "\x1b[17;7~", Ext(0x6D)},
      {"Shift+up is up", "\x1b[1;2A", Ext(0x48)},
      {"Ctrl+home", "\x1b[1;5H", Ext(0x77)},
      {"Ctrl+right", "\x1b[1;5C", Ext(0x74)},
      {"Alt+delete", "\x1b[3;3~", Ext(0xA3)},
      {"old xterm Shift+F1", "\x1bO2P", Ext(0x54)},
      {"rxvt Ctrl+F9", "\x1b[20^", Ext(0x66)},
      {"rxvt Shift+F9", "\x1b[20$", Ext(0x5C)},
      {"rxvt Ctrl+left", "\x1bOd", Ext(0x73)},
      {"Shift+Tab", "\x1b[Z", Ext(0x0F)},
      {"app keypad", "\x1bOp\x1bOk\x1bOM", "0+\r"},
      // Unknown sequences vanish whole
      {"unknown tilde", "\x1b[99~x", "x"},
      {"private marker", "\x1b[?1;2cx", "x"},
      {"three parameters", "\x1b[1;2;3~x", "x"},
      {"sub-parameters", "\x1b[57:1ux", "x"},
      {"keypad 5", "\x1b[Ex", "x"},
      {"huge parameter", "\x1b[99999999999999999999~x", "x"},
      {"overlong sequence", "\x1b[" + std::string(200, '1') + "~x", "x"},
      {"unknown SS3", "\x1bO~x", "x"},
      {"unknown linux", "\x1b[[Zx", "x"},
      {"cut by a control byte", "\x1b[1\r", "\r"},
      {"cut by a new sequence", "\x1b[1\x1b[A", Ext(0x48)},
      // ESC with something that is no Alt key: ESC, then the byte as itself
      {"ESC then digit",
       "\x1b"
       "1",
       "\x1b"
       "1"},
      {"ESC then Enter", "\x1b\r", "\x1b\r"},
      {"ESC ESC", "\x1b\x1b", "\x1b\x1b"},
      {"ESC ESC sequence", "\x1b\x1b[A", "\x1b" + Ext(0x48)},
      {"ESC O alone is Alt+O", "\x1bO", Ext(0x18)},
      {"cut CSI dropped", "\x1b[", ""},
      // UTF-8 from the sysop's terminal becomes CP437
      {"e acute", "\xc3\xa9", "\x82"},
      {"box drawing", "\xe2\x95\x90", "\xcd"},
      {"no CP437 form",
       "\xe2\x82\xac"
       "a",
       "a"},
      {"overlong UTF-8", "\xc0\xafx\xe0\x80\xafy", "xy"},
      {"stray continuation",
       "\x80"
       "a",
       "a"},
      {"broken character",
       "\xc3"
       "a",
       "a"},
      {"half a character at the end", "a\xe2\x95", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.input), c.keys) << c.name;
  }
}

TEST(KeyDecoder, LoneEscResolvesAfterFiftyMilliseconds) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  ASSERT_EQ(decoder.PendingDeadline(), 1050);
  decoder.Advance(1049);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Advance(1050);
  EXPECT_EQ(Drain(decoder), "\x1b");
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
}

TEST(KeyDecoder, ByteWithinTheTimeoutMakesASequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  decoder.Feed("d", 49);
  EXPECT_EQ(Drain(decoder), Ext(0x20));
}

TEST(KeyDecoder, ByteAfterTheTimeoutFollowsAnEscKey) {
  // Nobody called Advance in between: the late byte still finds the ESC already resolved.
  KeyDecoder decoder;
  decoder.Feed("\x1b", 0);
  decoder.Feed("d", 50);
  EXPECT_EQ(Drain(decoder),
            "\x1b"
            "d");
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[2", 0);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("1", 40);
  // Each byte moves the deadline on, so a slow link may spread a sequence out.
  EXPECT_EQ(decoder.PendingDeadline(), 90);
  decoder.Feed("~", 80);
  EXPECT_EQ(Drain(decoder), Ext(0x44));
  EXPECT_EQ(decoder.PendingDeadline(), std::nullopt);
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtItsDeadline) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1;5", 0);
  decoder.Advance(50);
  EXPECT_FALSE(decoder.HasKey());
  // The rest comes too late and counts as typed; nothing of the dropped part shows.
  decoder.Feed("~x", 60);
  EXPECT_EQ(Drain(decoder), "~x");
}

TEST(KeyDecoder, TakeKeyOnEmptyQueueGivesZero) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.TakeKey(), 0);
}

}  // namespace
}  // namespace platform
