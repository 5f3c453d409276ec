// Typed and given numbers: blanks, signs, hexadecimal, the 32-bit range and the low 16 bits.
#include "doorkit/session/number_text.hpp"

#include <gtest/gtest.h>

namespace doorkit {
namespace {

// Runs one table through both conversions, so each text is checked for its full value and for its
// low 16 bits. Rows sit on both sides of the limits: 2147483647 passes and 2147483648 does not,
// while the negative range goes one further. 65541 is 0x10005, so its low half is 5, and 32768 is
// 0x8000, which reads as -32768 in 16 bits.
TEST(NumberTextTest, Conversions) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
    int16_t low16;
  } cases[] = {
      {"15", 15, 15},
      {"   42", 42, 42},
      {"+7", 7, 7},
      {"-1", -1, -1},
      {"$FF", 255, 255},
      {"$ff", 255, 255},
      {"-$10", -16, -16},
      {"$FFFFFFFF", -1, -1},
      {"65541", 65541, 5},
      {"32768", 32768, -32768},
      {"2147483647", 2147483647, -1},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", std::nullopt, 0},
      {"-2147483649", std::nullopt, 0},
      {"$100000000", std::nullopt, 0},
      {"", std::nullopt, 0},
      {"   ", std::nullopt, 0},
      {"12a", std::nullopt, 0},
      {"12 ", std::nullopt, 0},
      {"/L", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"$", std::nullopt, 0},
      {"+-1", std::nullopt, 0},
      {"$G", std::nullopt, 0},
      {"\t5", std::nullopt, 0},
      {"00000000000000000000012", 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseNumberText(c.text), c.value);
    EXPECT_EQ(NumberTextToInt16(c.text), c.low16);
  }
}

}  // namespace
}  // namespace doorkit
