// The tune notation: pitches, waits, marks, groups, and what it refuses.
#include "tunes/tune_notation.hpp"

#include <gtest/gtest.h>

namespace tunes {
namespace {

using K = TuneActionKind;

// G2 is 26 semitones below A4, which gives 98 Hz after rounding. The unit of 1 plays no part, as
// no case has a wait.
TEST(TuneNotationTest, PitchesRoundTheEqualTemperedScale) {
  struct Case {
    std::string_view note;
    uint16_t hz;
  } cases[] = {{"A4", 440},  {"C4", 262}, {"G2", 98},   {"C8", 4186}, {"F#6", 1480},
               {"Bb4", 466}, {"s0", 284}, {"s17", 758}, {"@800", 800}};
  for (const Case& c : cases) {
    auto actions = ParseTuneNotation(c.note, 1);
    ASSERT_TRUE(actions) << c.note;
    EXPECT_EQ(*actions, (std::vector<TuneAction>{{K::kTone, c.hz}})) << c.note;
  }
}

// With a unit of 54 ms, ":2" gives 108 and ":3" gives 162. The mark on ")2" appears once, after
// both passes of the group.
TEST(TuneNotationTest, WaitsInUnitsMarksAndGroups) {
  auto actions = ParseTuneNotation("| ( A4:2 _ )2| :3 _:1:1||", 54);
  ASSERT_TRUE(actions);
  std::vector<TuneAction> expected = {
      {K::kMark, 0},   {K::kTone, 440},  {K::kWait, 108}, {K::kSilence, 0}, {K::kTone, 440},
      {K::kWait, 108}, {K::kSilence, 0}, {K::kMark, 0},   {K::kWait, 162},  {K::kSilence, 0},
      {K::kWait, 54},  {K::kWait, 54},   {K::kMark, 0},   {K::kMark, 0}};
  EXPECT_EQ(*actions, expected);
}

TEST(TuneNotationTest, RefusesWhatIsNotWellFormed) {
  // "A4:70000" fails while the number is read, but "A4:2000" only once it is multiplied: 2000 * 54
  // is 108000, over 16 bits.
  for (std::string_view bad : {"H4", "A", "A4:", "A4:x", "A4|:2", "( A4", "A4 )2", ")", "@",
                               "A4:70000", "A4:2000", "( A4 )99999", "s", "s99", "A4 ~"}) {
    EXPECT_FALSE(ParseTuneNotation(bad, 54)) << bad;
  }
  // Empty text is well formed and gives an empty list, not nullopt.
  EXPECT_EQ(ParseTuneNotation("", 54), std::vector<TuneAction>{});
}

}  // namespace
}  // namespace tunes
