// The chat's filter of the caller's bytes: byte sequences a terminal or a caller may send, and
// what a chat takes from them.
#include "doorkit/comms/chat_input_filter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace doorkit {
namespace {

struct FilterCase {
  const char* name;
  std::string sent;
  std::string taken;
};

std::string Filtered(const std::string& sent, int64_t gapMs = 0) {
  ChatInputFilter filter;
  std::string taken;
  int64_t now = 1000;
  for (char c : sent) {
    if (auto k = filter.Take(static_cast<uint8_t>(c), now)) taken += static_cast<char>(*k);
    now += gapMs;
  }
  return taken;
}

class ChatInputFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ChatInputFilterTable, TakesTextAndTheChatsKeysOnly) {
  EXPECT_EQ(Filtered(GetParam().sent), GetParam().taken);
}

const FilterCase kCases[] = {
    {"PlainText", "Hi there!", "Hi there!"},
    {"CarriageReturnAndBackspace", "ab\rc\bd", "ab\rc\bd"},
    {"DeleteIsBackspace", "ab\x7f", "ab\b"},
    {"CodePageLettersAndGraphics", "\x82t\xe9\xb0\xdb\xff", "\x82t\xe9\xb0\xdb\xff"},
    {"EraseDisplayDroppedWhole", "a\x1b[2Jb", "ab"},
    {"ColourDroppedWhole", "\x1b[0;1;31mred\x1b[m", "red"},
    {"CursorMovesAndPrivateModes", "\x1b[10;5H\x1b[?25l\x1b[3A\x1b[s\x1b[ux", "x"},
    {"IntermediateBeforeTheFinal", "\x1b[1 qy", "y"},
    {"TwoByteEscapes",
     "\x1b"
     "c\x1b"
     "7\x1b"
     "8\x1b"
     "Dz",
     "z"},
    {"CharsetDesignation", "\x1b(0q", "q"},
    {"OscTitleEndedByBel", "\x1b]0;owned\x07ok", "ok"},
    {"OscEndedByStringTerminator", "\x1b]2;title\x1b\\ok", "ok"},
    {"DcsString", "\x1bPq#0;2;0;0;0\x1b\\ok", "ok"},
    {"CancelAbandonsASequence",
     "\x1b[12\x18"
     "5",
     "5"},
    {"EscAfterEscStartsAfresh", "\x1b\x1b[2Jw", "w"},
    {"ControlInsideASequenceStillActs", "\x1b[1\r2m!", "\r!"},
    {"LineFeedTabFormFeedAndOthersDropped",
     "a\nb\tc\fd\x02\x07"
     "e",
     "abcde"},
    {"NulAndBellDropped", std::string("x\0\ay", 4), "xy"},
};

TEST(ChatInputFilter, ALoneEscKeyEndsOnItsOwnAndTheNextKeyIsText) {
  // The ESC key, then "a" typed a moment later: a terminal's sequence would come at once.
  EXPECT_EQ(Filtered("\x1b"
                     "a",
                     200),
            "a");
  // The same bytes in one go are a two-byte escape sequence.
  EXPECT_EQ(Filtered("\x1b"
                     "a",
                     0),
            "");
  // A sequence whose ESC[ came at once is still one however slowly the rest follows.
  ChatInputFilter filter;
  EXPECT_FALSE(filter.Take(0x1B, 0));
  EXPECT_FALSE(filter.Take('[', 0));
  EXPECT_FALSE(filter.Take('2', 500));
  EXPECT_FALSE(filter.Take('J', 900));
  EXPECT_EQ(filter.Take('k', 900), 'k');
}

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<FilterCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, ChatInputFilterTable, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace doorkit
