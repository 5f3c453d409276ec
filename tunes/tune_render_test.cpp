// Rendering a tune: its length, its square wave and its silences.
#include "tunes/tune_render.hpp"

#include <gtest/gtest.h>

#include "tunes/tune_figures.hpp"
#include "tunes/tune_table.hpp"

namespace tunes {
namespace {

using K = TuneActionKind;

TEST(TuneRenderTest, SquareWaveOfTheToneThenSilence) {
  Tune tune{1,
            {{K::kTone, 441}, {K::kWait, 1000}, {K::kMark, 0}, {K::kSilence, 0}, {K::kWait, 10}}};
  auto s = RenderTune(tune, 44100);
  ASSERT_EQ(s.size(), 44100u + 441u);
  // 441 Hz at 44100 samples a second: 441 full cycles of 50 high and 50 low samples.
  int rises = 0;
  for (std::size_t i = 1; i < 44100; ++i) {
    EXPECT_NE(s[i], 0);
    if (s[i - 1] < 0 && s[i] > 0) ++rises;
  }
  EXPECT_EQ(rises, 440);  // the first cycle starts high
  for (std::size_t i = 44100; i < s.size(); ++i) EXPECT_EQ(s[i], 0);
}

TEST(TuneRenderTest, EveryTuneLastsItsTotalOfWaits) {
  for (int song = 1; song <= 26; ++song) {
    const Tune& tune = *TuneForSong(static_cast<int16_t>(song));
    auto total = static_cast<std::size_t>(ComputeTuneFigures(tune).totalMs);
    EXPECT_EQ(RenderTune(tune, 8000).size(), total * 8) << song;
  }
}

}  // namespace
}  // namespace tunes
