// The sysop's keyboard on a real pseudo-terminal, timed by the fake clock.
#include "platform/keys/linux_keyboard.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/screen/linux_terminal.hpp"
#include "test_support/fake_platform.hpp"
#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

class LinuxKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal_ = LinuxTerminal::Open(pty_.Path());
    ASSERT_NE(terminal_, nullptr);
    keyboard_ = std::make_unique<LinuxKeyboard>(terminal_->Fd(), fake_);
  }
  // Until the typed bytes have come through the pty.
  void AwaitInput() {
    pollfd p{terminal_->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
  }

  test_support::PtyPair pty_;
  test_support::FakePlatform fake_;
  std::unique_ptr<LinuxTerminal> terminal_;
  std::unique_ptr<LinuxKeyboard> keyboard_;
};

TEST_F(LinuxKeyboardTest, TypedKeysComeAsPcKeyCodes) {
  EXPECT_FALSE(keyboard_->KeyPressed());
  pty_.Type("a\x1b[21~\r");
  // ReadKey waits for the bytes in poll.
  EXPECT_EQ(keyboard_->ReadKey(), 'a');
  EXPECT_EQ(keyboard_->ReadKey(), 0);
  EXPECT_TRUE(keyboard_->KeyPressed());  // the second half of the extended key waits
  EXPECT_EQ(keyboard_->ReadKey(), 0x44);
  EXPECT_EQ(keyboard_->ReadKey(), '\r');  // raw mode: Enter is CR, not LF
  EXPECT_FALSE(keyboard_->KeyPressed());
}

TEST_F(LinuxKeyboardTest, LoneEscIsAKeyOnceItsTimeIsUp) {
  pty_.Type("\x1b");
  AwaitInput();
  EXPECT_FALSE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->PendingDeadline(), fake_.MonotonicMs() + kEscapeTimeoutMs);
  fake_.Advance(49);
  EXPECT_FALSE(keyboard_->KeyPressed());
  fake_.Advance(1);
  EXPECT_TRUE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKey(), 0x1B);
}

TEST_F(LinuxKeyboardTest, ClosedTerminalMeansNoMoreKeys) {
  pty_.CloseEmulator();
  EXPECT_FALSE(keyboard_->KeyPressed());
  EXPECT_TRUE(keyboard_->Gone());
  EXPECT_EQ(keyboard_->PollFd(), -1);
  EXPECT_EQ(keyboard_->ReadKey(), 0);  // at once, never a wait for keys that cannot come
}

TEST_F(LinuxKeyboardTest, EscPendingWhenTheTerminalClosesIsStillAKey) {
  pty_.Type("\x1b");
  AwaitInput();
  EXPECT_FALSE(keyboard_->KeyPressed());
  pty_.CloseEmulator();
  EXPECT_FALSE(keyboard_->KeyPressed());
  EXPECT_EQ(keyboard_->ReadKey(), 0x1B);  // sleeps on the fake clock to the ESC's deadline
  EXPECT_EQ(keyboard_->ReadKey(), 0);
}

}  // namespace
}  // namespace platform
