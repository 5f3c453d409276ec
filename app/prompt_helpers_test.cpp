// Prompt and input helpers: line input, key sets, centring, case folding and the pause prompt.
#include "app/prompt_helpers.hpp"

#include <gtest/gtest.h>

#include "doorkit/comms/serial_port.hpp"
#include "doorkit/session/door_session.hpp"
#include "test_support/door_fixture.hpp"

namespace app {
namespace {

class PromptHelpersTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    StartRemote();
  }
};

TEST_F(PromptHelpersTest, ReadLineKeepsToItsLength) {
  line->Receive("abcdefghijkl\bm\r");
  Text got;
  ReadLine(got, 10, Echo::kPlain);
  EXPECT_EQ(got, "abcdefghim");
  // The 11th and 12th keys are dropped without echo; BS removes the 10th.
  EXPECT_EQ(Sent().substr(0, 15), "abcdefghij\b \bm\x1b");
}

TEST_F(PromptHelpersTest, ReadLineErasing) {
  line->Receive("\bab\x18");
  line->Receive("abcdefg\x15x\x0e");
  Text got;
  ReadLine(got, 255, Echo::kPlain);
  EXPECT_EQ(got, "x");
  std::string sent = Sent();
  // BS on an empty line writes nothing; Ctrl-X and Ctrl-U erase character by character.
  EXPECT_EQ(sent.substr(0, 8), "ab\b \b\b \b");
  std::string seven;
  for (int i = 0; i < 7; ++i) seven += "\b \b";
  EXPECT_EQ(sent.substr(8, 7 + 21), "abcdefg" + seven);
}

TEST_F(PromptHelpersTest, ReadLineMasksAndDropsOtherBytes) {
  line->Receive("pa\x7f\x01\xfess\x1b\r");
  Text got;
  ReadLine(got, 10, Echo::kMasked);
  EXPECT_EQ(got, "pass");
  EXPECT_EQ(Sent().substr(0, 4), "****");
}

// Only printable ASCII enters a line: not the code page's letters or graphics, and nothing of
// an escape sequence, whose parameters and final byte are printable too.
TEST_F(PromptHelpersTest, ReadLineTakesNoCodePageByteAndNoEscapeSequence) {
  doorkit::Session().ansiEnabled = true;
  line->Receive("Jos\x82 \x9a\xe1\xdb\x9b!\x1b[2J\x1b[31mX\x1b]0;t\x07\r");
  Text got;
  ReadLine(got, 20, Echo::kPlain);
  EXPECT_EQ(got, "Jos !X");
  EXPECT_EQ(Sent().substr(0, 6), "Jos !X");
  EXPECT_EQ(RowTrimmed(1), "Jos !X");
}

TEST_F(PromptHelpersTest, GetKeyInUpperCasesAndIgnoresOthers) {
  line->Receive("eq");
  char key = 0;
  GetKeyIn(key, "CQ?");
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(Sent(), "");
}

TEST_F(PromptHelpersTest, TextHelpers) {
  EXPECT_EQ(CentreText("Enter the Chat Password"), Text(28, ' ') + "Enter the Chat Password");
  Text eighty(80, 'x');
  EXPECT_EQ(CentreText(eighty), eighty);
  EXPECT_EQ(NormalizeCase("hELLO wORLD"), "hello world");
  EXPECT_EQ(NormalizeCase("ABC"), "Abc");
  EXPECT_EQ(NormalizeCase("Abc"), "Abc");
  EXPECT_EQ(NormalizeCase(""), "");
  EXPECT_EQ(NormalizeCase("  a"), "  a");
  EXPECT_EQ(NormalizeCase("x\x8e\x99Z"), "x\x8e\x99z");  // only A to Z change
}

TEST_F(PromptHelpersTest, PrintRepeatedWritesCountPlusOne) {
  PrintRepeated('-', 0);
  EXPECT_EQ(Sent(), "-");
  PrintRepeated('-', -1);
  EXPECT_EQ(Sent(), "");
  PrintRepeated('=', 32);
  EXPECT_EQ(Sent(), std::string(33, '='));
}

TEST_F(PromptHelpersTest, PlainPauseDrainsLocalKeysThenWaits) {
  doorkit::Session().ansiEnabled = false;
  fake.TypeLocal("xy");
  fake.At(5000, [this] { line->Receive("k"); });
  PausePrompt();
  EXPECT_EQ(Sent(), "[ ] PAUSE [ ]");
  EXPECT_EQ(fake.MonotonicMs(), 5000);
  EXPECT_FALSE(fake.KeyPressed());
}

TEST_F(PromptHelpersTest, AnsiPauseAnimatesUntilAKeyThenReturnsTheCursor) {
  fake.console.GotoXY(5, 3);
  fake.At(1000, [this] { line->Receive("k"); });
  PausePrompt();
  // Two whole cycles of 800 ms: the key is noticed after a cycle's last frame.
  EXPECT_EQ(fake.MonotonicMs(), 1600);
  EXPECT_EQ(RowTrimmed(3).substr(4), "[\xfe] PaUSE [\xfe]");
  EXPECT_EQ(fake.console.AttrAt(5, 3), 4);   // red bracket
  EXPECT_EQ(fake.console.AttrAt(9, 3), 1);   // blue letters
  EXPECT_EQ(fake.console.AttrAt(10, 3), 9);  // the light blue lower-case letter
  EXPECT_EQ(fake.console.WhereX(), 5);
  EXPECT_EQ(fake.console.WhereY(), 3);
  EXPECT_FALSE(doorkit::RxReady());
}

TEST_F(PromptHelpersTest, TheAnimatedPauseEndsTheCallAsAKeyWaitWould) {
  struct Case {
    const char* name;
    int16_t timeLimit;
    int64_t hangUpAtMs;  // 0: the line stays
    int64_t endsAtMs;
    const char* message;
  };
  const Case cases[] = {
      // the call's clock starts with the first
      // On the minute, then the message's second.
      {"a silent caller with a minute allowed", 1, 0, 61'000, "Sorry, your time has expired!"},
      // The moment the line goes, not at the end of the cycle nor at the next frame.
      {"a hang-up", 30, 1000, 1000, "Loss of Carrier Detected!  Returning to BBS!"},
      // Three idle periods of 61 s, then the message's second.
      {"a caller who walked away", 30, 0, 184'000, "Keyboard input time has expired!"},
      {"a hang-up between frames", 30, 1037, 1037, "Loss of Carrier Detected!  Returning to BBS!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ResetDoorState();
    StartRemote();
    doorkit::Session().timeLimit = c.timeLimit;
    const int64_t start = fake.MonotonicMs();
    if (c.hangUpAtMs > 0) fake.At(start + c.hangUpAtMs, [this] { line->carrier = false; });
    EXPECT_EQ(ExpectRunEnds([] { PausePrompt(); }), 0);
    EXPECT_EQ(fake.MonotonicMs() - start, c.endsAtMs);
    EXPECT_EQ(RowTrimmed(22), c.message);
  }
}

// A caller's program that stops reading for a while (the output gathers, then waits for room)
// and then reads again: the key typed afterwards ends the prompt within a cycle or two.
TEST_F(PromptHelpersTest, TheAnimatedPauseTakesAKeyAfterTheLineTookNothingForAWhile) {
  for (int64_t unreadMs : {40'000, 80'000, 110'000}) {
    SCOPED_TRACE(unreadMs);
    test_support::ResetDoorState();
    StartRemote();
    const int64_t start = fake.MonotonicMs();
    line->stalled = true;
    fake.At(start + unreadMs, [this] { line->stalled = false; });
    fake.At(start + unreadMs + 500, [this] { line->Receive("\r"); });
    PausePrompt();
    EXPECT_LE(fake.MonotonicMs() - start, unreadMs + 2'500);
    EXPECT_TRUE(doorkit::CarrierPresent());
  }
}

// A caller who holds the line with XOFF at the prompt and walks away: nothing more goes out, and
// the idle limit, which counts from the caller's last key, ends the call when it would have
// without the XOFF (the frames wait meanwhile, then wait for room).
TEST_F(PromptHelpersTest, AnXoffAtTheAnimatedPauseHoldsItsFramesAndLeavesTheIdleLimit) {
  const int64_t start = fake.MonotonicMs();
  fake.At(start + 1037, [this] {
    line->Receive("\x13");
    line->TakeSent();
  });
  EXPECT_EQ(ExpectRunEnds([] { PausePrompt(); }), 0);
  EXPECT_EQ(fake.MonotonicMs() - start, 184'000);
  EXPECT_EQ(RowTrimmed(22), "Keyboard input time has expired!");
  EXPECT_EQ(line->sent, "");
}

// A line that takes nothing for the whole transmit budget ends the call with the carrier's
// message, but the log says what happened: the line is there and stopped taking output.
TEST_F(PromptHelpersTest, ALineThatStopsTakingOutputIsToldApartFromCarrierLoss) {
  const int64_t start = fake.MonotonicMs();
  line->stalled = true;
  EXPECT_EQ(ExpectRunEnds([] { PausePrompt(); }), 0);
  EXPECT_NEAR(static_cast<double>(fake.MonotonicMs() - start), doorkit::kTxBudgetMs, 200);
  EXPECT_EQ(RowTrimmed(22), "Loss of Carrier Detected!  Returning to BBS!");
  EXPECT_EQ(lastEndCause, doorkit::RunEndCause::kLineStalled);
}

}  // namespace
}  // namespace app
