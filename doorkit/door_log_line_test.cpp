// The door log's lines: times with their offsets, values quoted and escaped, and lines read back.
#include "doorkit/door_log_line.hpp"

#include <gtest/gtest.h>

namespace doorkit {
namespace {

using platform::CalendarTime;

// Holds the log's writer and reader to each other: times, quoted values and whole lines are
// written, compared with exact text and, where a reader exists, read back. Text that the writer
// could not have produced must give nothing rather than a partial result. The cases are plain
// tables, and the tests share no state.
TEST(DoorLogLine, TimesCarryTheirOffsetAndReadBackAsTheSameInstant) {
  struct Case {
    CalendarTime time;
    std::string text;
    int64_t epoch;
  };
  // The epoch is the local time less its offset: the first four all mean 07:15:30 at offset zero,
  // as 08:15:30 less 3600 seconds does. A negative offset needs both its parts negative, so -3 *
  // 3600 - 1800 is -03:30.
  const std::vector<Case> cases = {
      {{2026, 12, 24, 8, 15, 30, 3600}, "2026-12-24T08:15:30+01:00", 1798096530},
      {{2026, 12, 24, 7, 15, 30, 0}, "2026-12-24T07:15:30+00:00", 1798096530},
      {{2026, 12, 24, 3, 45, 30, -3 * 3600 - 1800}, "2026-12-24T03:45:30-03:30", 1798096530},
      {{2026, 12, 24, 13, 0, 30, 5 * 3600 + 2700}, "2026-12-24T13:00:30+05:45", 1798096530},
      {{1970, 1, 1, 0, 0, 0, 0}, "1970-01-01T00:00:00+00:00", 0},
      {{2024, 2, 29, 23, 59, 59, -36000}, "2024-02-29T23:59:59-10:00", 1709287199},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatLogTime(c.time), c.text);
    EXPECT_EQ(LogTimeToEpoch(c.text), c.epoch);
  }
  // Each differs from a good time in one place, such as a blank for the T, month 13, an offset
  // without its colon, or one blank too many at the end; the empty text is refused too.
  for (std::string_view bad :
       {"", "2026-12-24 08:15:30+01:00", "2026-12-24T08:15:30Z", "2026-13-24T08:15:30+01:00",
        "2026-12-24T08:15:3x+01:00", "2026-12-24T08:15:30+0100", "2026-12-24T08:15:30+01:00 "}) {
    EXPECT_EQ(LogTimeToEpoch(bad), std::nullopt) << bad;
  }
}

TEST(DoorLogLine, ValuesAreBareOnlyWhenPlainAndEscapedWhenNot) {
  // The zero byte needs the explicit length 4, or the string would end before it. The C1 case is
  // split in two literals because the digit 2 would otherwise be taken into the hex escape before
  // it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"page", "page"},
      {"COM1", "COM1"},
      {"", "\"\""},
      {"Ada Lovelace", "\"Ada Lovelace\""},
      {"a=b", "\"a=b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\BBS", "\"C:\\\\BBS\""},
      {"two\nlines", "\"two\\nlines\""},
      {"cr\rtab\t", "\"cr\\rtab\\t\""},
      {"\x1b[2J", "\"\\x1b[2J\""},
      {std::string("nul\0", 4), "\"nul\\x00\""},
      {"del\x7f", "\"del\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // UTF-8 stays as it is
      {"csi\xc2\x9b"
       "2J",
       "\"csi\\xc2\\x9b2J\""},               // a C1 control does not
      {"bad\xff\xc3", "\"bad\\xff\\xc3\""},  // nor bytes that are not UTF-8
      {"\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
  };
  for (const auto& [value, quoted] : cases) {
    SCOPED_TRACE(quoted);
    EXPECT_EQ(QuoteLogValue(value), quoted);
  }
  // Without surrounding quotes, the quotes inside the text need no backslash.
  EXPECT_EQ(EscapeForTerminal("say \"hi\"\x1b[2J\n"), "say \"hi\"\\x1b[2J\\n");
}

TEST(DoorLogLine, AnyBytesMakeOneLineThatReadsBackTheSame) {
  std::string every;
  // All 256 byte values in order, so the value holds line ends, quotes, backslashes and bytes that
  // are not UTF-8.
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  const CalendarTime time{2026, 12, 24, 8, 15, 30, 3600};
  const std::vector<LogField> fields = {{"node", "1"},
                                        {"caller", "Ada Lovelace"},
                                        {"event", "page"},
                                        {"reason", every},
                                        {"notify", ""}};
  std::string line = FormatLogLine(time, fields);
  // The first line feed found is also the last byte, which proves that the one inside the value
  // was escaped.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line feed, at the end";
  for (char c : line.substr(0, line.size() - 1)) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte " << int(byte);
  }
  std::optional<LogLine> back = ParseLogLine(line);
  ASSERT_TRUE(back.has_value());
  // Equality covers the order of the fields and the empty notify value, which must come back as a
  // field and not vanish.
  EXPECT_EQ(*back, (LogLine{"2026-12-24T08:15:30+01:00", fields}));
  EXPECT_EQ(back->Get("reason"), every);
  EXPECT_EQ(back->Get("missing"), std::nullopt);
}

TEST(DoorLogLine, LinesTheLogCouldNotHaveWrittenAreRefused) {
  // In turn: no text, no time, a field without '=', an empty key, a quote left open, a hex escape
  // with one digit, and a backslash with nothing after it.
  for (std::string_view bad :
       {"", "hello world", "2026-12-24T08:15:30+01:00 node", "2026-12-24T08:15:30+01:00 =1",
        "2026-12-24T08:15:30+01:00 reason=\"open", "2026-12-24T08:15:30+01:00 reason=\"bad\\x1\"",
        "2026-12-24T08:15:30+01:00 reason=\"end\\"}) {
    EXPECT_EQ(ParseLogLine(bad), std::nullopt) << bad;
  }
  // A time alone is a whole line with no fields, and the missing LF does not matter.
  EXPECT_EQ(ParseLogLine("2026-12-24T08:15:30+01:00"), (LogLine{"2026-12-24T08:15:30+01:00", {}}));
}

TEST(DoorLogLine, CallerTextKeepsItsControlBytesForTheEscapes) {
  // Byte 0x82 becomes é and 0xFE a block glyph, while ESC and the line feed pass through
  // unchanged.
  EXPECT_EQ(Cp437ForLog("Andr\x82 \x1b[31m\n\xfe"), "Andr\xc3\xa9 \x1b[31m\n\xe2\x96\xa0");
}

}  // namespace
}  // namespace doorkit
