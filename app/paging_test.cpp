// Paging the sysop: the notice for the sysop alone, and the "Finished paging" prompt in both forms.
#include "app/paging.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/app_flags.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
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

TEST_F(PagingTest, AHangUpDuringTheAnsiPromptEndsTheCall) {
  fake.At(1000, [this] { line->carrier = false; });
  EXPECT_EQ(ExpectRunEnds([] { FinishedPagingPrompt(); }), 0);
  EXPECT_LE(fake.MonotonicMs(), 1200);
}

}  // namespace
}  // namespace app
