// The 26 tunes against their figures, their remarks and the rules of their pitches.
#include "tunes/tune_figures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "screens/song_titles.hpp"
#include "tunes/tune_table.hpp"

namespace tunes {
namespace {

using K = TuneActionKind;

// The inner braces fill TuneFigures by position, in the order listed above kRows. Reordering its
// members, or adding one in the middle, would silently hand these numbers to other figures.
struct Row {
  int song;
  std::string_view title;
  TuneFigures figures;
};

// bar cells, marks, tones, waits, silences, rests, rest ms, total ms, lowest Hz, highest Hz
const Row kRows[] = {
    {1, "Sweet Child 'o Mine", {32, 32, 64, 64, 1, 0, 0, 12800, 284, 758}},
    {2, "Ambulance Siren", {40, 40, 600, 340, 20, 0, 0, 5200, 800, 1100}},
    {3, "Popeye", {35, 35, 33, 35, 3, 2, 324, 8100, 1047, 2093}},
    {4, "Monty Python", {54, 54, 292, 324, 33, 32, 1990, 9290, 98, 1760}},
    {5, "Battle Hymn of the Republic", {40, 40, 80, 80, 1, 0, 0, 28080, 330, 659}},
    {6, "Little Brown Jug", {63, 63, 63, 63, 1, 0, 0, 14742, 1319, 2637}},
    {7, "Colt 45", {38, 38, 30, 39, 8, 8, 4796, 16028, 262, 440}},
    {8, "A Bicycle Built for Two", {51, 51, 51, 51, 1, 0, 0, 27162, 294, 587}},
    {9, "Hail to the Chief", {43, 43, 121, 128, 8, 7, 700, 12800, 196, 2093}},
    {10, "Hail, Hail the Gang's All Here", {37, 37, 31, 37, 7, 6, 648, 10962, 880, 1760}},
    {11, "Sailor's Hornpipe", {56, 57, 104, 113, 10, 9, 538, 22110, 784, 3520}},
    {12, "Looney Tunes", {42, 42, 42, 42, 1, 0, 0, 10206, 784, 1568}},
    {13, "Cradle Song", {54, 54, 54, 54, 1, 0, 0, 25866, 262, 523}},
    {14, "Pomp and Circumstance", {29, 29, 58, 58, 1, 0, 0, 56700, 196, 523}},
    {15, "Oh Susannah", {55, 55, 55, 55, 1, 0, 0, 14742, 1047, 1760}},
    {16, "Peter and the Wolf", {50, 50, 100, 99, 1, 0, 0, 43368, 196, 659}},
    {17, "The Ruler of the Queen's Navee", {52, 52, 105, 105, 1, 0, 0, 17496, 147, 1480}},
    {18, "The Syncopated Clock", {34, 34, 99, 101, 3, 2, 540, 27270, 196, 523}},
    {19, "Turkey in the Straw", {45, 45, 89, 90, 2, 1, 216, 14256, 1319, 4186}},
    {20, "Volga Boatman's Song", {40, 40, 40, 39, 1, 0, 0, 21074, 294, 466}},
    {21, "Dragnet", {48, 48, 94, 98, 4, 4, 966, 11090, 440, 659}},
    {22, "The Irish Washerwoman", {48, 48, 96, 96, 1, 0, 0, 15768, 587, 1976}},
    {23, "Pop Goes the Weasel", {57, 57, 55, 57, 3, 2, 324, 11772, 1047, 2349}},
    {24, "The Whistler and His Dog", {50, 50, 85, 99, 15, 14, 2268, 15876, 523, 1568}},
    {25, "Tit-Willow", {48, 48, 97, 97, 1, 0, 0, 30456, 220, 784}},
    {26, "Yellow Rose of Texas", {54, 54, 54, 54, 1, 0, 0, 11394, 1480, 3136}},
};

// Song numbers count from 1 and the table from 0, so song 26 reads index 25. Nothing is clamped as
// in TuneForSong: a song of 0 would turn into a huge unsigned index.
const Tune& Song(int song) {
  return TuneTable().at(static_cast<std::size_t>(song - 1));
}

// Keeps the waits in playing order, zeros included, because WaitRemarks counts the waits of 0 ms.
std::vector<uint16_t> WaitsOf(const Tune& tune) {
  std::vector<uint16_t> waits;
  for (const TuneAction& a : tune.actions) {
    if (a.kind == K::kWait) waits.push_back(a.value);
  }
  return waits;
}

// The actions that make a sound or stop it: tones and silences.
std::vector<TuneAction> Sounding(const Tune& tune) {
  std::vector<TuneAction> s;
  for (const TuneAction& a : tune.actions) {
    if (a.kind == K::kTone || a.kind == K::kSilence) s.push_back(a);
  }
  return s;
}

TEST(TuneTableTest, EveryTuneHasTheFiguresOfItsRow) {
  // Must stop the test on failure, since the loop below indexes the table by the song numbers of
  // the rows.
  ASSERT_EQ(TuneTable().size(), 26u);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.song);
    EXPECT_EQ(screens::SongTitle(static_cast<int16_t>(row.song)), row.title);
    // Compares all ten figures at once. In song 3, for example, 3 silences give 2 rests, because a
    // silence counts as a rest only when a wait follows it before the next tone or silence.
    EXPECT_EQ(ComputeTuneFigures(Song(row.song)), row.figures);
  }
}

TEST(TuneTableTest, EveryTuneEndsSilentAndHasNoSoundlessTone) {
  for (int song = 1; song <= 26; ++song) {
    SCOPED_TRACE(song);
    auto sounding = Sounding(Song(song));
    // Calling back() on an empty vector is undefined, so a tune without tones or silences has to
    // end the test here.
    ASSERT_FALSE(sounding.empty());
    // Only tones and silences are looked at, so waits and marks may still follow the last silence,
    // as they do in song 7.
    EXPECT_EQ(sounding.back().kind, K::kSilence);
    for (const TuneAction& a : sounding) {
      if (a.kind == K::kTone) {
        EXPECT_GT(a.value, 18);
      }
    }
  }
}

TEST(TuneTableTest, PitchesAreEqualTemperedRoundings) {
  // Every whole-hertz pitch within five octaves of A4, from 14 to 14080 Hz. The highest tone in
  // the rows, 4186 Hz in song 19, is n = 39.
  std::set<int> onA440;
  for (int n = -60; n <= 60; ++n)
    onA440.insert(static_cast<int>(std::lround(440 * std::pow(2, n / 12.0))));
  // Song 1 is tuned to a base of 284 Hz instead. Its top tone of 758 Hz is n = 17.
  std::set<int> on284;
  for (int n = 0; n <= 24; ++n)
    on284.insert(static_cast<int>(std::lround(284 * std::pow(2, n / 12.0))));
  for (int song = 1; song <= 26; ++song) {
    SCOPED_TRACE(song);
    for (const TuneAction& a : Song(song).actions) {
      if (a.kind != K::kTone) continue;
      if (song == 1) {
        EXPECT_TRUE(on284.count(a.value)) << a.value;
      } else if (song == 2) {
        // The siren needs its own case, as neither tone is a rounded pitch of the A440 scale: the
        // neighbours are 784 and 831, and 1047 and 1109.
        EXPECT_TRUE(a.value == 800 || a.value == 1100) << a.value;
      } else {
        EXPECT_TRUE(onA440.count(a.value)) << a.value;
      }
    }
  }
}

TEST(TuneTableTest, SeventeenTunesWaitInWholeMultiplesOf54Ms) {
  int count = 0;
  for (int song = 1; song <= 26; ++song) {
    auto waits = WaitsOf(Song(song));
    // A wait of 0 passes, as 0 % 54 is 0. A tune with no waits would pass too, but the rows give
    // every tune some.
    if (std::all_of(waits.begin(), waits.end(), [](uint16_t w) { return w % 54 == 0; })) ++count;
  }
  EXPECT_EQ(count, 17);
}

TEST(TuneTableTest, WaitRemarks) {
  auto all = [](int song, auto pred) {
    auto w = WaitsOf(Song(song));
    return std::all_of(w.begin(), w.end(), pred);
  };
  // Agrees with the row of song 1: 64 waits of 200 ms make its 12800 ms.
  EXPECT_TRUE(all(1, [](uint16_t w) { return w == 200; }));
  EXPECT_TRUE(all(9, [](uint16_t w) { return w == 100; }));
  // With 324 waits and 9290 ms in the row, this means 310 waits of 25 ms and 14 of 110 ms.
  EXPECT_TRUE(all(4, [](uint16_t w) { return w == 25 || w == 110; }));
  auto zeros = [](int song) {
    auto w = WaitsOf(Song(song));
    return std::count(w.begin(), w.end(), uint16_t{0});
  };
  EXPECT_EQ(zeros(17), 1);
  // These are the two runs of 11 tones that WhistlerRunsRiseBySemitones follows.
  EXPECT_EQ(zeros(24), 22);
  for (int song = 1; song <= 26; ++song) {
    if (song != 17 && song != 24) {
      EXPECT_EQ(zeros(song), 0) << song;
    }
  }
}

// Song 2: 20 times a mark, 30 tones 1100/800 Hz, 13 of the 800s without a wait, the last one
// 100 ms, a silence and a mark.
TEST(TuneTableTest, SirenIsOnePhraseTwentyTimes) {
  const auto& actions = Song(2).actions;
  ASSERT_EQ(actions.size() % 20, 0u);
  // By the row of song 2, a phrase holds 30 tones, 17 waits, 1 silence and 2 marks, so 50 actions
  // out of 1000.
  std::size_t length = actions.size() / 20;
  for (int i = 1; i < 20; ++i) {
    EXPECT_TRUE(std::equal(actions.begin(), actions.begin() + static_cast<long>(length),
                           actions.begin() + static_cast<long>(i * length)));
  }
  std::vector<TuneAction> phrase(actions.begin(), actions.begin() + static_cast<long>(length));
  EXPECT_EQ(phrase.front().kind, K::kMark);
  EXPECT_EQ(phrase.back().kind, K::kMark);
  EXPECT_EQ(phrase[phrase.size() - 2].kind, K::kSilence);
  int tones = 0;
  int waitless800 = 0;
  // Starts after the opening mark and stops before the closing silence and mark. The bound also
  // keeps phrase[i + 1] inside the vector.
  for (std::size_t i = 1; i + 2 < phrase.size(); ++i) {
    if (phrase[i].kind != K::kTone) continue;
    EXPECT_EQ(phrase[i].value, tones % 2 == 0 ? 1100 : 800);
    bool hasWait = phrase[i + 1].kind == K::kWait;
    if (phrase[i].value == 800 && !hasWait) ++waitless800;
    if (hasWait) {
      // Index 29 is the last of the 30 tones. Sixteen waits of 10 ms and one of 100 ms make 260 ms
      // a phrase, and 20 phrases the 5200 ms of the row.
      EXPECT_EQ(phrase[i + 1].value, tones == 29 ? 100 : 10);
    }
    ++tones;
  }
  EXPECT_EQ(tones, 30);
  EXPECT_EQ(waitless800, 13);
}

TEST(TuneTableTest, EndingRemarks) {
  // Copies the last n actions. The tune must have at least n, or the iterator would start before
  // its beginning.
  auto tail = [](int song, std::size_t n) {
    const auto& a = Song(song).actions;
    return std::vector<TuneAction>(a.end() - static_cast<long>(n), a.end());
  };
  auto kinds = [](const std::vector<TuneAction>& v) {
    std::vector<K> k;
    for (const TuneAction& a : v) k.push_back(a.kind);
    return k;
  };
  // Song 7: a silence and a last wait of 1000 ms.
  auto seven = tail(7, 3);
  EXPECT_EQ(kinds(seven), (std::vector<K>{K::kSilence, K::kWait, K::kMark}));
  EXPECT_EQ(seven[1].value, 1000);
  // Song 16: the last tone is followed at once by the final silence.
  EXPECT_EQ(kinds(tail(16, 4)), (std::vector<K>{K::kWait, K::kTone, K::kSilence, K::kMark}));
  // Song 20: the last tone sounds only while its mark is written.
  EXPECT_EQ(kinds(tail(20, 3)), (std::vector<K>{K::kTone, K::kMark, K::kSilence}));
  // Song 4: no mark after the last tone.
  const auto& four = Song(4).actions;
  // Searching backwards makes the range from rbegin() to lastTone hold just the actions after the
  // final tone.
  auto lastTone = std::find_if(four.rbegin(), four.rend(),
                               [](const TuneAction& a) { return a.kind == K::kTone; });
  EXPECT_TRUE(std::none_of(four.rbegin(), lastTone,
                           [](const TuneAction& a) { return a.kind == K::kMark; }));
}

// Song 21 plays one phrase twice, each ending with a silence and a wait of 100 ms.
TEST(TuneTableTest, DragnetIsOnePhraseTwice) {
  const auto& a = Song(21).actions;
  ASSERT_EQ(a.size() % 2, 0u);
  auto half = static_cast<long>(a.size() / 2);
  EXPECT_TRUE(std::equal(a.begin(), a.begin() + half, a.begin() + half));
  // Looks at the first half only, since the check above has already matched the second half to it.
  std::vector<TuneAction> end(a.begin() + half - 3, a.begin() + half);
  EXPECT_EQ(end[0].kind, K::kSilence);
  EXPECT_EQ(end[1], (TuneAction{K::kWait, 100}));
  EXPECT_EQ(end[2].kind, K::kMark);
}

// Song 24: two runs of 11 rising semitones without waits, into a landing tone a semitone up;
// a mark after every second tone of a run.
TEST(TuneTableTest, WhistlerRunsRiseBySemitones) {
  // A noWait tone is one followed by an explicit wait of 0 ms, not one that lacks a wait action.
  struct Note {
    uint16_t hz;
    bool noWait;
    int marksAfter;
  };
  std::vector<Note> notes;
  for (const TuneAction& a : Song(24).actions) {
    if (a.kind == K::kTone) notes.push_back({a.value, false, 0});
    // Marks, waits or silences before the first tone belong to no note, and notes.back() needs at
    // least one.
    if (notes.empty()) continue;
    if (a == TuneAction{K::kWait, 0}) notes.back().noWait = true;
    if (a.kind == K::kMark) ++notes.back().marksAfter;
  }
  int runs = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!notes[i].noWait) continue;
    ++runs;
    // A run is 11 tones plus the landing tone, so 12 notes must remain before notes[i + k] is
    // read.
    ASSERT_LE(i + 12, notes.size());
    for (std::size_t k = 0; k < 12; ++k) {
      const Note& n = notes[i + k];
      EXPECT_EQ(n.noWait, k < 11) << k;
      // Marks fall at k = 1, 3, 5, 7, 9 and 11, so the landing tone has one as well.
      EXPECT_EQ(n.marksAfter, k % 2 == 1 ? 1 : 0) << k;
      if (k > 0) {
        // A semitone is a ratio of about 1.0595. The tolerance is there because both pitches are
        // rounded to whole hertz.
        EXPECT_NEAR(double(n.hz) / notes[i + k - 1].hz, std::pow(2.0, 1 / 12.0), 0.002);
      }
    }
    // Together with the loop's own ++i this skips all 12 notes, so one run is not counted again
    // from its second tone.
    i += 11;
  }
  EXPECT_EQ(runs, 2);
}

// Comparing addresses shows that TuneForSong points into the table. Numbers below 1 get the first
// tune, and 27 gets null, which PlayTune takes as nothing to play.
TEST(TuneTableTest, SongNumbersOutsideTheTable) {
  EXPECT_EQ(TuneForSong(0), &TuneTable()[0]);
  EXPECT_EQ(TuneForSong(-5), &TuneTable()[0]);
  EXPECT_EQ(TuneForSong(26), &TuneTable()[25]);
  EXPECT_EQ(TuneForSong(27), nullptr);
}

}  // namespace
}  // namespace tunes
