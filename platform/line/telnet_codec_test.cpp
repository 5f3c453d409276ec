// The telnet filter: what a client's negotiation leaves of its bytes, and IAC doubled going out.
#include "platform/line/telnet_codec.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Feeds byte strings through the telnet filter and compares what the door would see, then checks
// the codec's outgoing side. Filter makes a fresh TelnetFilter for each call, so no state leaks
// from one case to the next. The test of split commands keeps a single filter instead, because the
// state carried between feeds is what it checks.
std::string Filter(const std::string& in) {
  TelnetFilter filter;
  std::string out;
  for (char c : in) filter.Feed(static_cast<uint8_t>(c), out);
  return out;
}

TEST(TelnetFilter, TakesOutCommandsAndKeepsTheKeys) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string in, out;
  };
  // Inputs with a zero byte need the s suffix, or the string would end at the zero. Literals are
  // broken after an escape where a letter such as "A" or "b" follows, since a hex escape takes in
  // every hex digit after it.
  const Case cases[] = {
      {"plain text", "hello", "hello"},
      {"IAC IAC is a data 0xFF", "a\xFF\xFFz", "a\xFFz"},
      {"WILL, WONT, DO, DONT with their option",
       "\xFF\xFB\x01x\xFF\xFC\x03y\xFF\xFD\x18z\xFF\xFE\x1F!", "xyz!"},
      {"an option byte that looks like data is still the option",
       "\xFF\xFD"
       "Ab",
       "b"},
      {"NAWS subnegotiation", "\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0ok"s, "ok"},
      {"terminal type with an escaped 0xFF inside", "\xFF\xFA\x18\x00xterm\xFF\xFF\xFF\xF0."s, "."},
      {"two-byte commands: NOP, AYT, GA, a stray SE",
       "\xFF\xF1"
       "a\xFF\xF6"
       "b\xFF\xF9"
       "c\xFF\xF0",
       "abc"},
      {"CR NUL is one Enter", "y\r\0n"s, "y\rn"},
      {"CR LF is one Enter", "y\r\nn", "y\rn"},
      {"a bare CR stays", "\r\r", "\r\r"},
      {"a lone LF stays", "\n", "\n"},
      {"LF LF after CR: only the first belongs to the Enter", "\r\n\n", "\r\n"},
      {"a command between CR and its LF", "\r\xFF\xF1\n", "\r\n"},
      {"an SB broken off by a new command",
       "\xFF\xFA\x18\x01\xFF\xFB\x01"
       "a",
       "a"},
      {"an empty SB",
       "\xFF\xFA\xFF\xF0"
       "a",
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter(c.in), c.out) << c.name;
}

// IAC, DO and the option arrive in three separate feeds. The CR is passed on at once, and the LF
// that comes later is dropped as the rest of the same Enter.
TEST(TelnetFilter, CommandsSplitAcrossReadsAreStillTakenOut) {
  TelnetFilter filter;
  std::string out;
  for (char c : std::string("a\xFF")) filter.Feed(static_cast<uint8_t>(c), out);
  for (char c : std::string("\xFD")) filter.Feed(static_cast<uint8_t>(c), out);
  for (char c : std::string("\x01"
                            "b\r"))
    filter.Feed(static_cast<uint8_t>(c), out);
  EXPECT_EQ(out, "ab\r") << "the Enter shows at once, not when the next byte comes";
  filter.Feed('\n', out);
  EXPECT_EQ(out, "ab\r");
}

// The 0x18 counts as the first byte of the subnegotiation, so the 1024th "x" is number 1025 and
// makes the filter give up. The 10 left over and "key" come out as data, 13 bytes in all.
TEST(TelnetFilter, AnEndlessSubnegotiationGivesTheLineBack) {
  std::string in = "\xFF\xFA\x18";
  in += std::string(TelnetFilter::kMaxSubnegotiation + 10, 'x');
  in += "key";
  std::string out = Filter(in);
  EXPECT_LT(out.size(), 20u);
  EXPECT_TRUE(out.ends_with("key"));
}

// Only 0xFF is doubled: its neighbour 0xFE goes out once, and CR gets no NUL or LF added.
TEST(TelnetCodec, DoublesIacGoingOut) {
  TelnetCodec codec;
  std::string out;
  for (uint8_t b : {uint8_t{'a'}, uint8_t{0xFF}, uint8_t{0xFE}, uint8_t{'\r'}})
    codec.Encode(b, out);
  EXPECT_EQ(out, "a\xFF\xFF\xFE\r");
}

}  // namespace
}  // namespace platform
