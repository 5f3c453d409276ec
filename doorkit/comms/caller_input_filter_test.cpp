// The input fields' filter of the caller's bytes: what each field takes of every byte, and the
// byte sequences a terminal or a caller may send.
#include "doorkit/comms/caller_input_filter.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_support/caller_sequences.hpp"

namespace doorkit {
namespace {

struct FilterCase {
  const char* name;
  std::string sent;
  std::string taken;
};

std::string Filtered(InputField field, const std::string& sent, int64_t gapMs = 0) {
  CallerInputFilter filter(field);
  std::string taken;
  int64_t now = 1000;
  for (char c : sent) {
    if (auto k = filter.Take(static_cast<uint8_t>(c), now)) taken += static_cast<char>(*k);
    now += gapMs;
  }
  return taken;
}

constexpr InputField kFields[] = {InputField::kLine, InputField::kNumber, InputField::kChat,
                                  InputField::kLineChat};

const char* FieldName(InputField field) {
  switch (field) {
    case InputField::kLine:
      return "line";
    case InputField::kNumber:
      return "number";
    case InputField::kChat:
      return "chat";
    case InputField::kLineChat:
      return "line chat";
  }
  return "";
}

// What each field takes of a byte on its own: the byte, a stand-in, or nothing (-1).
int Expected(InputField field, int byte) {
  const bool printable = byte >= 0x20 && byte <= 0x7E;
  const bool chat = field == InputField::kChat || field == InputField::kLineChat;
  if (printable || byte == '\r' || byte == '\b') return byte;
  if (field == InputField::kLine && (byte == 0x0E || byte == 0x15 || byte == 0x18)) return byte;
  if (field == InputField::kLineChat && byte == '\f') return byte;
  if (chat && byte == 0x7F) return '\b';
  if (chat && byte >= 0x80) return byte;
  return -1;
}

TEST(CallerInputFilter, EachFieldTakesOnlyWhatItMayHold) {
  for (InputField field : kFields) {
    SCOPED_TRACE(FieldName(field));
    for (int byte = 0; byte <= 0xFF; ++byte) {
      if (byte == 0x1B) continue;  // begins a sequence, taken below
      CallerInputFilter filter(field);
      std::optional<uint8_t> taken = filter.Take(static_cast<uint8_t>(byte), 0);
      EXPECT_EQ(taken ? *taken : -1, Expected(field, byte)) << "byte " << byte;
    }
  }
}

TEST(CallerInputFilter, EveryFieldDropsEverySequenceWhole) {
  for (InputField field : kFields) {
    for (const test_support::CallerSequence& sequence : test_support::CallerSequences()) {
      EXPECT_EQ(Filtered(field, sequence.bytes + "ok"), "ok")
          << FieldName(field) << ": " << sequence.name;
    }
  }
}

TEST(CallerInputFilter, ACodePageLetterNeverEntersALineOrANumber) {
  EXPECT_EQ(Filtered(InputField::kLine, "Caf\x82 \x9a\xe1!"), "Caf !");
  EXPECT_EQ(Filtered(InputField::kNumber,
                     "1\x82"
                     "2"),
            "12");
  EXPECT_EQ(Filtered(InputField::kChat, "Caf\x82"), "Caf\x82");
}

class ChatFilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ChatFilterTable, TakesTextAndTheChatsKeysOnly) {
  EXPECT_EQ(Filtered(InputField::kChat, GetParam().sent), GetParam().taken);
}

const FilterCase kCases[] = {
    {"PlainText", "Hi there!", "Hi there!"},
    {"CarriageReturnAndBackspace", "ab\rc\bd", "ab\rc\bd"},
    {"DeleteIsBackspace", "ab\x7f", "ab\b"},
    {"CodePageLettersAndGraphics", "\x82t\xe9\xb0\xdb\xff", "\x82t\xe9\xb0\xdb\xff"},
    {"EraseDisplayDroppedWhole", "a\x1b[2Jb", "ab"},
    {"ColourDroppedWhole", "\x1b[0;1;31mred\x1b[m", "red"},
    {"CursorMovesAndPrivateModes", "\x1b[10;5H\x1b[?25l\x1b[3A\x1b[s\x1b[ux", "x"},
    {"CancelAbandonsASequence",
     "\x1b[12\x18"
     "5",
     "5"},
    {"ControlInsideASequenceStillActs", "\x1b[1\r2m!", "\r!"},
    {"LineFeedTabFormFeedAndOthersDropped",
     "a\nb\tc\fd\x02\x07"
     "e",
     "abcde"},
    {"NulAndBellDropped", std::string("x\0\ay", 4), "xy"},
};

TEST(CallerInputFilter, ALineChatTakesFormFeedAndNoOtherControl) {
  EXPECT_EQ(Filtered(InputField::kLineChat,
                     "a\nb\tc\fd\x02\x07"
                     "e\x1b[2J"),
            "abc\fde");
}

TEST(CallerInputFilter, CtrlXCancelsASequenceAndErasesALine) {
  EXPECT_EQ(Filtered(InputField::kLine,
                     "ab\x1b[12\x18"
                     "5"),
            "ab\x18"
            "5");
  EXPECT_EQ(Filtered(InputField::kNumber,
                     "1\x1b[12\x18"
                     "5"),
            "15");
}

TEST(CallerInputFilter, ALoneEscKeyEndsOnItsOwnAndTheNextKeyCounts) {
  // The ESC key, then "a" typed a moment later: a terminal's sequence would come at once.
  EXPECT_EQ(Filtered(InputField::kChat,
                     "\x1b"
                     "a",
                     200),
            "a");
  // The same bytes in one go are a two-byte escape sequence.
  EXPECT_EQ(Filtered(InputField::kLine,
                     "\x1b"
                     "a",
                     0),
            "");
  // A sequence whose ESC[ came at once is still one however slowly the rest follows.
  CallerInputFilter filter(InputField::kLine);
  EXPECT_FALSE(filter.Take(0x1B, 0));
  EXPECT_FALSE(filter.Take('[', 0));
  EXPECT_FALSE(filter.Take('2', 500));
  EXPECT_FALSE(filter.Take('J', 900));
  EXPECT_EQ(filter.Take('k', 900), 'k');
}

// With the moment asked for only where it matters, the filter takes what it takes with the moment
// given, in every field, for every byte, every sequence and the lone ESC key; typed keys outside
// a sequence never ask.
TEST(CallerInputFilter, TheMomentAskedForWhereItMattersTakesTheSame) {
  const auto bothWays = [](InputField field, const std::string& sent, int64_t gapMs) {
    CallerInputFilter given(field);
    CallerInputFilter asked(field);
    int64_t now = 1000;
    int asks = 0;
    for (char c : sent) {
      const auto byte = static_cast<uint8_t>(c);
      const auto clock = [&] {
        ++asks;
        return now;
      };
      EXPECT_EQ(asked.Take(byte, clock), given.Take(byte, now)) << FieldName(field) << " " << sent;
      now += gapMs;
    }
    return asks;
  };
  for (InputField field : kFields) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
      bothWays(field, std::string(1, static_cast<char>(byte)) + "x", 0);
    }
    for (const test_support::CallerSequence& sequence : test_support::CallerSequences()) {
      bothWays(field, sequence.bytes + "ok", 0);
    }
    bothWays(field,
             "\x1b"
             "a",
             200);
  }
  EXPECT_EQ(bothWays(InputField::kLine, "typed\r\b", 0), 0);
}

void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<FilterCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, ChatFilterTable, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace doorkit
