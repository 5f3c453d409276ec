// The tune player on the fake platform: bar, marks, speaker and timing.
#include "tunes/tune_player.hpp"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "platform/charset/cp437.hpp"
#include "test_support/door_fixture.hpp"
#include "tunes/tune_figures.hpp"
#include "tunes/tune_table.hpp"

namespace tunes {
namespace {

using namespace platform::literals;  // NOLINT: the _cp suffix
using test_support::RecordingSpeaker;

// Works out the expected sound from the tune's own actions, so the tests need no written list of
// events.
class TunePlayerTest : public test_support::DoorTest {
 protected:
  // What the speaker should hear, with marks taking no time.
  static std::vector<RecordingSpeaker::Event> ExpectedSound(const Tune& tune, int64_t start) {
    std::vector<RecordingSpeaker::Event> events;
    int64_t t = start;
    for (const TuneAction& a : tune.actions) {
      if (a.kind == TuneActionKind::kTone) events.push_back({t, a.value});
      if (a.kind == TuneActionKind::kSilence) events.push_back({t, 0});
      // Only waits move the expected time on. Tones and silences are stamped with the time reached
      // so far, a silence as 0 Hz.
      if (a.kind == TuneActionKind::kWait) t += a.value;
    }
    return events;
  }
  static std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
};

TEST_F(TunePlayerTest, LocalAnsiBarFillsRowTenWhileTheTonesPlayInOrder) {
  fake.console.GotoXY(1, 10);
  // The row of x shows how far the bar reaches: 35 cells are overwritten and 45 stay. The cursor
  // is then moved away, so the player has to find row 10 itself.
  fake.console.Write(std::string(80, 'x'));
  fake.console.GotoXY(1, 3);
  const Tune& tune = *TuneForSong(3);
  int64_t start = fake.MonotonicMs();

  PlayTune(3);

  EXPECT_EQ(Row(10), Repeat("█"_cp, 35) + std::string(45, 'x'));
  for (int x = 1; x <= 35; ++x) EXPECT_EQ(fake.console.AttrAt(x, 10), 0x01) << x;
  EXPECT_EQ(fake.speaker.events, ExpectedSound(tune, start));
  // The time on the fake clock is exactly the sum of the waits, so drawing the bar and the marks
  // takes none of it here.
  EXPECT_EQ(fake.MonotonicMs() - start, ComputeTuneFigures(tune).totalMs);
  EXPECT_EQ(fake.speaker.events.back().hz, 0);
  // The cursor stands at the start of the second line below the bar.
  EXPECT_EQ(fake.console.WhereX(), 1);
  EXPECT_EQ(fake.console.WhereY(), 12);
}

TEST_F(TunePlayerTest, EachMarkFillsOneCellAsItsNoteEnds) {
  // Song 10 marks every note: after the first wait one cell is solid, the others dim.
  const Tune& tune = *TuneForSong(10);
  uint16_t firstWait = 0;
  for (const TuneAction& a : tune.actions) {
    if (a.kind == TuneActionKind::kWait) {
      firstWait = a.value;
      break;
    }
  }
  std::string atFirstWait;
  std::string afterFirstMark;
  // Both looks at the row are set up before PlayTune, which returns only when the tune is over.
  // They fall 1 ms either side of the end of the first wait, where the first mark is due.
  fake.At(firstWait - 1, [&] { atFirstWait = Row(10).substr(0, 37); });
  fake.At(firstWait + 1, [&] { afterFirstMark = Row(10).substr(0, 37); });
  PlayTune(10);
  EXPECT_EQ(atFirstWait, Repeat("▓"_cp, 37));
  EXPECT_EQ(afterFirstMark, std::string("█"_cp) + Repeat("▓"_cp, 36));
}

TEST_F(TunePlayerTest, SongElevenFillsOnePastItsBar) {
  fake.console.GotoXY(1, 10);
  fake.console.Write(std::string(80, 'x'));
  PlayTune(11);
  // Song 11 has 56 bar cells but 57 marks, so the last mark overwrites one x and 23 are left.
  EXPECT_EQ(Row(10), Repeat("█"_cp, 57) + std::string(23, 'x'));
}

TEST_F(TunePlayerTest, RemoteAnsiCallerGetsTheBarAndElevenBytesPerMark) {
  StartRemote(2400);
  // The result is dropped so that the later check starts with the tune's own bytes.
  Sent();
  PlayTune(12);
  std::string bar = "\x1b[10;1H\x1b[0;34;40m" + Repeat("▓"_cp, 42) + "\x1b[10;1H";
  constexpr std::string_view kMark = "█"_cp;  // clang 14 crashes on "█"_cp inside the expression
  // Each mark sends the colour again: 10 bytes of escape sequence and 1 for the block.
  std::string marks = Repeat("\x1b[0;34;40m" + std::string(kMark), 42);
  std::string sent = Sent();
  // The sizes are checked first because substr throws when its start lies past the end. More may
  // follow, as the tune closes with line ends.
  ASSERT_GE(sent.size(), bar.size() + marks.size());
  EXPECT_EQ(sent.substr(0, bar.size()), bar);
  EXPECT_EQ(sent.substr(bar.size(), marks.size()), marks);
}

TEST_F(TunePlayerTest, CallerWithoutAnsiGetsDotsAndLineEndsOnly) {
  StartRemote(2400);
  doorkit::Session().ansiEnabled = false;
  Sent();
  PlayTune(23);
  // Two line ends stand in for the bar, then come 57 dots for the 57 marks, and two more line ends
  // close the tune.
  EXPECT_EQ(Sent(), "\r\n\r\n" + std::string(57, '.') + "\r\n\r\n");
}

TEST_F(TunePlayerTest, SongNumbersBelowTwoPlaySongOneAndAbove26Nothing) {
  for (int16_t song : {int16_t{0}, int16_t{-3}}) {
    // The clock runs on from one song to the next, so the events are cleared and the start is read
    // again each time.
    fake.speaker.events.clear();
    int64_t start = fake.MonotonicMs();
    PlayTune(song);
    EXPECT_EQ(fake.speaker.events, ExpectedSound(*TuneForSong(1), start)) << song;
  }

  StartRemote(2400);
  Sent();
  fake.speaker.events.clear();
  int64_t before = fake.MonotonicMs();
  PlayTune(27);
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(fake.speaker.events.empty());
  // Besides sending nothing and making no sound, song 27 must take no time.
  EXPECT_EQ(fake.MonotonicMs(), before);
}

TEST_F(TunePlayerTest, SongSevenStaysSilentForItsLastSecond) {
  int64_t start = fake.MonotonicMs();
  PlayTune(7);
  int64_t end = fake.MonotonicMs();
  EXPECT_EQ(end - start, 16028);
  // The last event is the silence, stamped 1000 ms before the end, because the final wait of song
  // 7 follows it.
  EXPECT_EQ(fake.speaker.events.back(), (RecordingSpeaker::Event{end - 1000, 0}));
}

TEST_F(TunePlayerTest, KeysPressedDuringTheTuneWaitForThePrompt) {
  fake.TypeLocal("x", 500);
  PlayTune(3);
  // The key at 500 ms neither shortens the tune nor is used up by it: all 8100 ms of song 3 are
  // played.
  EXPECT_EQ(fake.MonotonicMs(), 8100);
  EXPECT_TRUE(fake.KeyPressed());
}

TEST_F(TunePlayerTest, AHangUpEndsTheTuneAndTheCallAtOnceWithNoKeyRead) {
  StartRemote();
  fake.TypeLocal("x", 500);
  fake.At(700, [this] { line->Receive("k"); });
  // Song 14 lasts 56700 ms, so the carrier drops long before its end.
  fake.At(2000, [this] { line->carrier = false; });
  EXPECT_EQ(ExpectRunEnds([] { PlayTune(14); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 2000) << "in the middle of a note, not at its end";
  EXPECT_EQ(RowTrimmed(22), "Loss of Carrier Detected!  Returning to BBS!");
  // The local x and the remote k both arrived before the hang-up, and both must still be waiting
  // unread.
  EXPECT_TRUE(fake.KeyPressed());
  EXPECT_TRUE(doorkit::RxReady());
}

}  // namespace
}  // namespace tunes
