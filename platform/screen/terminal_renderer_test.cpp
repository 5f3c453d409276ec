// The renderer on a real pseudo-terminal: what arrives, at the terminal's size, and a terminal
// that stalls, goes away, or is lent to a shell.
#include "platform/screen/terminal_renderer.hpp"

#include <gtest/gtest.h>

#include "platform/screen/linux_terminal.hpp"
#include "test_support/pty_pair.hpp"
#include "test_support/vterm_screen.hpp"

namespace platform {
namespace {

constexpr std::string_view kFullRedraw = "\x18\x1b[0m\x1b[2J";

class TerminalRendererTest : public ::testing::Test {
 protected:
  void Open(int columns, int rows) {
    pty_.Resize(columns, rows);
    terminal_ = LinuxTerminal::Open(pty_.Path());
    ASSERT_NE(terminal_, nullptr);
    renderer_ = std::make_unique<TerminalRenderer>(terminal_->Fd(), terminal_.get());
    pty_.Received();
  }
  void Fill() {
    console_.SetTextAttr(0x1E);
    console_.ClearWindow();
    for (int y = 1; y <= 24; ++y) {
      console_.GotoXY(1, y);
      console_.SetTextAttr(static_cast<uint8_t>(y * 9));
      for (int x = 1; x <= 80; ++x) console_.Write(static_cast<uint8_t>('!' + (x * y) % 90));
    }
    console_.GotoXY(5, 3);
  }

  test_support::PtyPair pty_;
  std::unique_ptr<LinuxTerminal> terminal_;
  std::unique_ptr<TerminalRenderer> renderer_;
  Console console_;
};

#ifdef PARLEYBOX_HAVE_VTERM

TEST_F(TerminalRendererTest, TerminalShowsTheConsoleAtItsSize) {
  Open(40, 10);
  Fill();
  renderer_->Flush(console_);
  test_support::VtermScreen small(40, 10);
  small.FeedUtf8(pty_.Received());
  for (int y = 1; y <= 10; ++y) {
    for (int x = 1; x <= 40; ++x) {
      ASSERT_EQ(small.CharAt(x, y), console_.CharAt(x, y)) << x << "," << y;
      ASSERT_EQ(small.AttrAt(x, y), console_.AttrAt(x, y)) << x << "," << y;
    }
  }

  // Made larger: the next flush draws everything at the new size.
  pty_.Resize(80, 25);
  renderer_->Flush(console_);
  std::string frame = pty_.Received();
  EXPECT_EQ(frame.rfind(kFullRedraw, 0), 0u);
  test_support::VtermScreen full;
  full.FeedUtf8(frame);
  EXPECT_EQ(test_support::CellDifferences(console_, full, 1, 25), std::vector<std::string>{});
  EXPECT_EQ(full.CursorColumn(), 5);
  EXPECT_EQ(full.CursorRow(), 3);
}

TEST_F(TerminalRendererTest, StalledTerminalNeverHoldsTheDoorAndCatchesUpAfter) {
  Open(80, 25);
  Fill();
  // Nobody reads the terminal: frames pile up until it takes no more.
  for (int i = 0; i < 200; ++i) {
    console_.GotoXY(1 + i % 80, 1);
    console_.Write(static_cast<uint8_t>('a' + i % 26));
    renderer_->Invalidate();
    renderer_->Flush(console_);
  }
  EXPECT_FALSE(renderer_->Gone());
  pty_.Received();
  // The terminal reads again: the next frame is whole, whatever was cut off before.
  console_.Write("!");
  renderer_->Flush(console_);
  std::string frame = pty_.Received();
  ASSERT_EQ(frame.rfind(kFullRedraw, 0), 0u);
  test_support::VtermScreen screen;
  screen.FeedUtf8(frame);
  EXPECT_EQ(test_support::CellDifferences(console_, screen, 1, 25), std::vector<std::string>{});
}

#endif  // PARLEYBOX_HAVE_VTERM

TEST_F(TerminalRendererTest, BellsAreRungAndTaken) {
  Open(80, 25);
  renderer_->Flush(console_);
  pty_.Received();
  console_.Write("\a\a");
  renderer_->Flush(console_);
  EXPECT_EQ(pty_.Received(), "\a\a");
  EXPECT_EQ(console_.TakeBells(), 0);
  console_.Write(std::string(10, '\a'));
  renderer_->Flush(console_);
  EXPECT_EQ(pty_.Received(), "\a\a\a");
}

TEST_F(TerminalRendererTest, SuspendLendsTheTerminalAndResumeRedrawsAll) {
  Open(80, 25);
  console_.Write("Shell notice\r\n");
  renderer_->Flush(console_);
  pty_.Received();

  renderer_->Suspend();
  EXPECT_NE(pty_.Modes().c_lflag & ICANON, 0u);
  // The shell starts on the line below the notice, with the pen reset and the cursor shown.
  EXPECT_EQ(pty_.Received(), "\x1b[2;1H\x1b[0m\x1b[?25h");
  console_.Write("x");
  renderer_->Flush(console_);  // the shell has the terminal: nothing is drawn
  EXPECT_EQ(pty_.Received(), "");

  renderer_->Resume();
  EXPECT_EQ(pty_.Modes().c_lflag & ICANON, 0u);
  renderer_->Flush(console_);
  EXPECT_EQ(pty_.Received().rfind(kFullRedraw, 0), 0u);
}

TEST_F(TerminalRendererTest, GoneTerminalIsLeftAlone) {
  Open(80, 25);
  pty_.CloseEmulator();
  console_.Write("hello");
  renderer_->Flush(console_);
  EXPECT_TRUE(renderer_->Gone());
  renderer_->Flush(console_);
  renderer_->Suspend();
  renderer_->Resume();
}

}  // namespace
}  // namespace platform
