// The sysop's terminal: raw mode for the run, the modes and the normal screen given back after.
#include "platform/screen/linux_terminal.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include "platform/system/wakeup.hpp"

#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

// Opens the terminal on a pseudo-terminal and looks at it from the other end: Modes gives the
// current line settings, Received the bytes that have arrived. These four flags are on in a normal
// line-by-line terminal and off in raw mode, so one mask tells the two states apart. Restore,
// Release and the destructor must each bring back the modes read before Open.
constexpr tcflag_t kLineModes = ECHO | ICANON | ISIG | IEXTEN;

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
}

TEST(LinuxTerminal, NothingToOpenWithoutATerminal) {
  EXPECT_EQ(LinuxTerminal::Open("/nonexistent/tty"), nullptr);
  // This path opens, but it is no terminal.
  EXPECT_EQ(LinuxTerminal::Open("/dev/null"), nullptr);
}

TEST(LinuxTerminal, RawForTheRunAndGivenBackAfter) {
  test_support::PtyPair pty;
  termios before = pty.Modes();
  // Without all four set at the start, finding them cleared later would prove nothing.
  ASSERT_EQ(before.c_lflag & kLineModes, kLineModes);
  auto terminal = LinuxTerminal::Open(pty.Path());
  ASSERT_NE(terminal, nullptr);

  termios raw = pty.Modes();
  EXPECT_EQ(raw.c_lflag & kLineModes, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | BRKINT), 0u);  // Ctrl-S, Enter and break reach the door
  EXPECT_EQ(pty.Received(), "");  // no alternate screen: the door's last screen stays

  terminal->Restore();
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Received(), "\x1b[0m\x1b[?25h");
  // Neither a second Restore nor the destructor after it may send the reset sequence again.
  terminal->Restore();
  terminal.reset();
  EXPECT_EQ(pty.Received(), "");
}

TEST(LinuxTerminal, ReleasedForAShellOnTheSameScreen) {
  test_support::PtyPair pty;
  termios before = pty.Modes();
  auto terminal = LinuxTerminal::Open(pty.Path());
  ASSERT_NE(terminal, nullptr);
  pty.Received();

  terminal->Release();
  ExpectSameModes(pty.Modes(), before);
  EXPECT_EQ(pty.Received(), "\x1b[0m\x1b[?25h");

  terminal->Acquire();
  // Acquire puts raw mode back and sends no bytes of its own.
  EXPECT_EQ(pty.Modes().c_lflag & kLineModes, 0u);
  EXPECT_EQ(pty.Received(), "");  // still on the alternate screen
}

TEST(LinuxTerminal, ResizeWakesTheWaitSoTheScreenIsRedrawn) {
  test_support::PtyPair pty;
  auto terminal = LinuxTerminal::Open(pty.Path());
  ASSERT_NE(terminal, nullptr);
  // A wake left from earlier would make the poll succeed without the signal.
  DrainInputWake();
  // raise returns only after the handler has run, so the poll needs no waiting time.
  raise(SIGWINCH);
  pollfd p{InputWakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 1);
  DrainInputWake();
}

TEST(LinuxTerminal, DestructorGivesTheTerminalBack) {
  test_support::PtyPair pty;
  termios before = pty.Modes();
  // No Restore is called: destroying the object has to be enough.
  LinuxTerminal::Open(pty.Path()).reset();
  ExpectSameModes(pty.Modes(), before);
}

TEST(LinuxTerminal, GoneTerminalIsLetGoOfWithoutWaiting) {
  test_support::PtyPair pty;
  auto terminal = LinuxTerminal::Open(pty.Path());
  ASSERT_NE(terminal, nullptr);
  pty.CloseEmulator();
  EXPECT_FALSE(terminal->Send("x"));
  // Nobody is left to read from the other end; the check is simply that this call returns.
  terminal->Restore();
}

}  // namespace
}  // namespace platform
