// Paging the sysop: the notice for the sysop alone, and the "Finished paging" prompt in both forms.
#include "app/paging.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_flags.hpp"
#include "app/settings_file.hpp"
#include "doorkit/comms/caller_screen.hpp"
#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/keys/keyboard.hpp"
#include "test_support/door_fixture.hpp"

namespace app {
namespace {

class PagingTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
    doorkit::Session().sysopName = "Sam";
    doorkit::Session().timeLimit = 60;
  }
};

TEST_F(PagingTest, TheNoticeShowsTheReasonOnTheLocalScreenOnly) {
  doorkit::Session().ansiEnabled = false;
  Flags().inputLine = "Help";
  ShowPagingNotice();
  EXPECT_EQ(Sent(), "\r\n\r\nPaging Sam\r\n\r\n\r\n");
  EXPECT_EQ(RowTrimmed(9), "Sam, Press F10 to Chat");
  EXPECT_EQ(RowTrimmed(10), "Reason : Help");
}

TEST_F(PagingTest, ThePageIsTheCallsActivityFromTheNoticeToThePromptsKey) {
  doorkit::Session().ansiEnabled = false;
  fake.Advance(5'000);
  Flags().inputLine = "Help";
  ShowPagingNotice();
  const doorkit::CallActivity& activity = doorkit::Session().activity;
  EXPECT_TRUE(activity.paging);
  EXPECT_EQ(activity.pageReason, "Help");
  EXPECT_EQ(activity.pageStartMs, doorkit::SessionClockMs());
  line->Receive("k");
  FinishedPagingPrompt();
  EXPECT_EQ(activity, doorkit::CallActivity{});
}

TEST_F(PagingTest, KeysTypedDuringTheTuneAreServedWithoutEatingTheCallers) {
  // Sysop keys from the tune: one ordinary key dropped, F6 served; the caller's key then ends
  // the prompt at once.
  doorkit::Session().ansiEnabled = false;
  fake.TypeLocal("z");
  fake.PressExtended(platform::scan::kF6);
  line->Receive("k");
  FinishedPagingPrompt();
  EXPECT_EQ(Sent(), "[ ] Finished paging Sam...  Press a Key! [ ]");
  EXPECT_EQ(doorkit::Session().timeLimit, 55);
  EXPECT_FALSE(fake.KeyPressed());
  EXPECT_FALSE(doorkit::RxReady());
  EXPECT_EQ(fake.MonotonicMs(), 0);
}

TEST_F(PagingTest, TheAnsiPromptAnimatesItsMarkersUntilAKey) {
  struct Case {
    uint32_t random;
    std::string last;  // the set's fourth character, where the animation stops
  };
  const Case cases[] = {{0, "\xC4"}, {2, "\xDB"}, {6, "-"}, {7, "\xD9"}};
  for (const Case& c : cases) {
    fake.randomValue = c.random;
    fake.console.GotoXY(3, 5);
    const int64_t start = fake.MonotonicMs();
    fake.At(start + 250, [this] { line->Receive("k"); });
    FinishedPagingPrompt();
    // The key comes within the second cycle of 200 ms and is looked at after it.
    EXPECT_EQ(fake.MonotonicMs() - start, 400);
    EXPECT_EQ(RowTrimmed(5),
              "  [" + c.last + "] Finished paging Sam...  Press a Key! [" + c.last + "]");
    EXPECT_EQ(fake.console.AttrAt(4, 5), 9);   // light blue marker
    EXPECT_EQ(fake.console.AttrAt(7, 5), 13);  // light magenta text
    EXPECT_EQ(fake.console.WhereX(), 3);
    EXPECT_EQ(fake.console.WhereY(), 5);
    EXPECT_FALSE(doorkit::RxReady());
  }
}

// A chat opened by F10 during the tune hands back as from a key wait, which goes on until a key;
// only then does the prompt show and wait for its own.
TEST_F(PagingTest, AChatFromTheTuneNeedsAKeyBeforeThePromptShows) {
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ansi" : "plain");
    doorkit::Session().ansiEnabled = ansi;
    doorkit::DoorClearScreen();  // the chat's repaint gives back this screen
    Sent();
    const int64_t start = fake.MonotonicMs();
    fake.PressExtended(platform::scan::kF10);
    fake.TypeLocal("\x1b", start + 5000);
    std::string beforeTheKey;
    fake.At(start + 19000, [this, &beforeTheKey] { beforeTheKey = Sent(); });
    fake.At(start + 20000, [this] { line->Receive("j"); });
    std::string afterTheKey;
    fake.At(start + 29000, [this, &afterTheKey] { afterTheKey = Sent(); });
    fake.At(start + 30000, [this] { line->Receive("k"); });
    FinishedPagingPrompt();
    EXPECT_GE(fake.MonotonicMs() - start, 30000);
    EXPECT_LE(fake.MonotonicMs() - start, 30200);  // an animation cycle looks for it
    EXPECT_EQ(beforeTheKey.find("Press a Key!"), std::string::npos);
    EXPECT_NE(afterTheKey.find("Press a Key!"), std::string::npos);
    EXPECT_FALSE(doorkit::RxReady());
  }
}

// The tune plays to its end and no key of the sysop's acts while it does, but an F10 shows at
// once on the status line (which every attached console shows too) that the chat opens when the
// tune ends; it opens then, before the other keys typed meanwhile, and the notice goes.
TEST_F(PagingTest, F10DuringTheTuneShowsAtOnceAndOpensTheChatWhenItEnds) {
  constexpr int64_t kTuneMs = 56'700;  // song 14, the longest
  Settings().chatSong = 14;
  Flags().inputLine = "Help";
  ShowPagingNotice();
  const int64_t start = fake.MonotonicMs();
  fake.PressExtended(platform::scan::kF10, start + 1000);
  fake.PressExtended(platform::scan::kF7, start + 2000);
  std::string statusAtOnce, legendAtOnce;
  bool chatDuring = true;
  int16_t limitDuring = 0;
  fake.At(start + 1001, [&] { statusAtOnce = Row(25); });
  fake.PressExtended(platform::scan::kHome, start + 3000);
  fake.At(start + 3001, [&] {
    legendAtOnce = Row(25);
    chatDuring = doorkit::ChatActive();
    limitDuring = doorkit::Session().timeLimit;
  });
  bool chatAfter = false;
  std::string statusInChat;
  fake.At(start + kTuneMs + 1000, [&] {
    chatAfter = doorkit::ChatActive();
    statusInChat = Row(25);
  });
  fake.TypeLocal("\x1b", start + kTuneMs + 2000);                   // the sysop ends the chat
  fake.At(start + kTuneMs + 3000, [this] { line->Receive("j"); });  // the key after the chat
  fake.At(start + kTuneMs + 4000, [this] { line->Receive("k"); });  // the prompt's own
  PlayChatSong();
  const std::string notice = "[F10] Chat opens when the tune ends";
  EXPECT_EQ(statusAtOnce.substr(29, notice.size()), notice);
  EXPECT_EQ(statusAtOnce.substr(65), "Time Left : 60 ") << "the time is still shown";
  EXPECT_EQ(legendAtOnce.substr(29, notice.size()), notice) << "Home only after the tune";
  EXPECT_FALSE(chatDuring);
  EXPECT_EQ(limitDuring, 60) << "F7 waits for the end of the tune too";
  EXPECT_TRUE(chatAfter);
  EXPECT_EQ(statusInChat.find("Chat opens"), std::string::npos);
  EXPECT_EQ(fake.speaker.events.back(), (test_support::RecordingSpeaker::Event{start + kTuneMs, 0}))
      << "the tune kept its time";
  EXPECT_EQ(doorkit::Session().timeLimit, 65);
  EXPECT_EQ(Row(25).find("Chat opens"), std::string::npos);
  EXPECT_FALSE(fake.KeyPressed());
}

// The notice's lines for the sysop alone put the local cursor lower than the caller's: each
// screen's markers stand inside that screen's own brackets, and nothing is drawn elsewhere.
TEST_F(PagingTest, TheMarkersStandInTheirBracketsOnBothScreens) {
  Flags().inputLine = "Help";
  ShowPagingNotice();
  fake.randomValue = 2;  // the set that ends in a full block
  fake.At(fake.MonotonicMs() + 250, [this] { line->Receive("k"); });
  FinishedPagingPrompt();
  const std::string prompt = "[\xDB] Finished paging Sam...  Press a Key! [\xDB]";
  auto rowsWith = [](const platform::Console& screen, char c) {
    std::vector<int> rows;
    for (int y = 1; y <= 23; ++y) {
      for (int x = 1; x <= 80; ++x) {
        if (screen.CharAt(x, y) == static_cast<uint8_t>(c)) {
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  };
  const platform::Console& caller = doorkit::CallerView().Screen();
  for (const platform::Console* screen :
       {static_cast<const platform::Console*>(&fake.console), &caller}) {
    SCOPED_TRACE(screen == &caller ? "caller" : "sysop");
    std::vector<int> rows = rowsWith(*screen, '\xDB');
    ASSERT_EQ(rows.size(), 1u);
    std::string row;
    for (int x = 1; x <= 80; ++x) row += static_cast<char>(screen->CharAt(x, rows[0]));
    EXPECT_EQ(row.substr(0, prompt.size()), prompt);
  }
  EXPECT_EQ(rowsWith(caller, '\xDB')[0] + 6, rowsWith(fake.console, '\xDB')[0]);
}

TEST_F(PagingTest, AHangUpDuringTheAnsiPromptEndsTheCallTheMomentItArrives) {
  // Between two steps of the markers: served then, not at the next step.
  fake.At(1010, [this] { line->carrier = false; });
  EXPECT_EQ(ExpectRunEnds([] { FinishedPagingPrompt(); }), 0);
  EXPECT_EQ(fake.MonotonicMs(), 1010);
}

}  // namespace
}  // namespace app
