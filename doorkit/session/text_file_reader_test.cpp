// The text-file rules, over bytes in memory.
#include "doorkit/session/text_file_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doorkit {
namespace {

// Runs the operations (L: line, S: skip a line, N: 32-bit number, n: 16-bit number) and gives
// each target's value afterwards; targets start as "?" and 999 so that "unchanged" shows.
std::vector<std::string> RunOps(TextFileReader& in, const std::string& ops) {
  std::vector<std::string> out;
  for (char op : ops) {
    if (op == 'L') {
      Text t = "?";
      in.ReadLine(t);
      out.push_back(t);
    } else if (op == 'S') {
      // A skip adds no entry, so the expected list of "SSL" holds a single value, the line read
      // after two skips.
      in.SkipLines(1);
    } else if (op == 'N') {
      int32_t v = 999;
      in.ReadNumber(v);
      out.push_back(std::to_string(v));
    } else if (op == 'n') {
      int16_t v = 999;
      in.ReadNumber(v);
      out.push_back(std::to_string(v));
    }
  }
  // Added last and only after a failure, so a case whose list lacks it also checks that nothing
  // failed.
  if (in.Failed()) out.push_back("FAILED");
  return out;
}

// One input with the operations run over it. expected holds one entry for each L, N or n in ops,
// in order, numbers written as decimal text, and a closing "FAILED" where the reader must have
// failed.
struct Case {
  const char* name;
  std::string bytes;
  std::string ops;
  std::vector<std::string> expected;
};

TEST(TextFileReader, FollowsTheRules) {
  // Longer than the 255 bytes a field keeps, yet well inside one 4096-byte chunk, so the cut comes
  // from the field limit and not from a refill.
  const std::string longLine(300, 'x');
  // Worked figures for the less obvious rows: 65541 is 65536 + 5, so its low 16 bits give 5, and
  // -65535 is -65536 + 1, giving 1. In the 32-byte row the word is full after 32 zeros, so the
  // value is 0 and the 9 goes with the skipped rest of the line. After a Ctrl-Z, text reads as
  // empty and numbers as 0, without a failure.
  const std::vector<Case> cases = {
      {"CR LF line ends", "one\r\ntwo\r\n", "LL", {"one", "two"}},
      {"lone CR", "one\rtwo\r", "LL", {"one", "two"}},
      {"lone LF", "one\ntwo\n", "LL", {"one", "two"}},
      {"LF CR is two line ends", "one\n\rtwo", "LLL", {"one", "", "two"}},
      {"empty lines are lines", "\r\n\r\nthree", "LLL", {"", "", "three"}},
      {"skip moves one line", "a\r\nb\r\nc", "SSL", {"c"}},
      {"Ctrl-Z ends the file",
       "ab\x1A"
       "cd\r\nef",
       "LLN",
       {"ab", "", "0"}},
      {"a field keeps 255 bytes, the rest of the line is skipped",
       longLine + "\r\nnext",
       "LL",
       {longLine.substr(0, 255), "next"}},
      {"end of file: empty text, number 0", "", "LNn", {"", "0", "0"}},
      {"last line without line end", "tail", "LL", {"tail", ""}},
      {"number skips blanks, tabs and empty lines",
       "\r\n\r\n \t 42 words\r\nnext",
       "NL",
       {"42", "next"}},
      {"number after an empty line reads one line late", "\r\n7\r\n8\r\n", "NN", {"7", "8"}},
      {"signs", "+7\r\n-5\r\n", "NN", {"7", "-5"}},
      {"hexadecimal", "$1f\r\n-$10\r\n", "NN", {"31", "-16"}},
      {"limits of 32 bits", "2147483647\r\n-2147483648\r\n", "NN", {"2147483647", "-2147483648"}},
      {"16 bits keep the low bits", "65541\r\n-65535\r\n", "nn", {"5", "1"}},
      {"a number ends at a blank", "19200 baud\r\n3", "NN", {"19200", "3"}},
      {"at most 32 bytes are collected", std::string(32, '0') + "9\r\n5", "NN", {"0", "5"}},
      {"a number ends at Ctrl-Z",
       "12\x1A"
       "34",
       "NN",
       {"12", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader for each case, since the end and failure flags are never reset.
    TextFileReader in = TextFileReader::FromBytes(c.bytes);
    EXPECT_EQ(RunOps(in, c.ops), c.expected);
  }
}

TEST(TextFileReader, FirstFailureStopsEveryLaterRead) {
  // A number's word runs up to a blank or control character, so "2400,N,8,1" is taken whole and
  // rejected. 2147483648 gets past the magnitude limit of 2^31, which has to admit -2147483648,
  // and is refused by the final range check. Targets keep "?" or 999 because a failed read does
  // not store.
  const std::vector<Case> cases = {
      {"not a number", "12x\r\nline\r\n5\r\n", "NLN", {"999", "?", "999", "FAILED"}},
      {"directly followed by a comma", "2400,N,8,1\r\n", "N", {"999", "FAILED"}},
      {"above 32 bits", "2147483648\r\n", "N", {"999", "FAILED"}},
      {"below 32 bits", "-2147483649\r\n", "N", {"999", "FAILED"}},
      {"a sign alone", "-\r\n", "N", {"999", "FAILED"}},
      {"a dollar alone", "$\r\n", "N", {"999", "FAILED"}},
      {"a word", "COLOR\r\n", "n", {"999", "FAILED"}},
      {"after good reads", "ok\r\n1\r\nbad\r\nmore", "LNNL", {"ok", "1", "999", "?", "FAILED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFileReader in = TextFileReader::FromBytes(c.bytes);
    EXPECT_EQ(RunOps(in, c.ops), c.expected);
  }
}

TEST(TextFileReader, ReadErrorFailsTheRead) {
  bool first = true;
  // Hands over one byte and then an error, so the failure strikes in the middle of a line.
  TextFileReader in([&first](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (!first) return -1;
    first = false;
    buffer[0] = 'a';
    return 1;
  });
  // The "a" already collected is dropped: ReadLine stores its line only if no failure came up on
  // the way. The second L returns before asking the source again.
  EXPECT_EQ(RunOps(in, "LL"), (std::vector<std::string>{"?", "?", "FAILED"}));
}

TEST(TextFileReader, ParseNumberAndNumberOrZero) {
  EXPECT_EQ(ParseNumber("0"), 0);
  EXPECT_EQ(ParseNumber("$FFFF"), 65535);
  // ParseNumber takes no blanks on either side; NumberOrZero skips leading spaces only, which is
  // why "5 " further down gives 0.
  EXPECT_EQ(ParseNumber(" 1"), std::nullopt);
  EXPECT_EQ(ParseNumber("1 "), std::nullopt);
  EXPECT_EQ(ParseNumber(""), std::nullopt);
  // Hexadecimal is not wrapped into negative numbers: this is 2147483648, one above the largest
  // accepted value.
  EXPECT_EQ(ParseNumber("$80000000"), std::nullopt);
  EXPECT_EQ(NumberOrZero("   15"), 15);
  EXPECT_EQ(NumberOrZero("5 "), 0);
  EXPECT_EQ(NumberOrZero("/L"), 0);
  EXPECT_EQ(NumberOrZero(""), 0);
  EXPECT_EQ(NumberOrZero("99999999999"), 0);
}

}  // namespace
}  // namespace doorkit
