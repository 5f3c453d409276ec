// The Linux platform put together: headless without a terminal, and on a terminal for a run.
#include "platform/host/linux_platform.hpp"

#include <gtest/gtest.h>

#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

// Builds the platform headless by request, headless because the path cannot be opened, and on a
// pseudo-terminal. The pty's other end plays the sysop: it types keys and collects what was
// written. Terminal modes are compared before and after to show what the platform changed.
void ExpectComplete(const Services& services) {
  EXPECT_NE(services.console, nullptr);
  EXPECT_NE(services.keyboard, nullptr);
  EXPECT_NE(services.clock, nullptr);
  EXPECT_NE(services.speaker, nullptr);
  EXPECT_NE(services.system, nullptr);
  EXPECT_NE(services.display, nullptr);
}

TEST(LinuxPlatform, HeadlessWhenAskedEvenWithATerminal) {
  test_support::PtyPair pty;
  tcflag_t modes = pty.Modes().c_lflag;
  LinuxPlatform linux({.headless = true, .terminalPath = pty.Path()}, nullptr);
  Services services = linux.Services();
  ExpectComplete(services);
  EXPECT_FALSE(linux.Interactive());
  EXPECT_FALSE(services.display->Interactive());
  pty.Type("x");
  EXPECT_FALSE(services.keyboard->KeyPressed());
  EXPECT_EQ(pty.Modes().c_lflag, modes);
  // Drained here so that the check after Restore sees only what Restore itself writes.
  pty.Received();  // the terminal's own echo
  linux.Restore();
  EXPECT_EQ(pty.Received(), "");
}

TEST(LinuxPlatform, HeadlessWithoutATerminal) {
  LinuxPlatform linux({.terminalPath = "/nonexistent/tty"}, nullptr);
  ExpectComplete(linux.Services());
  EXPECT_FALSE(linux.Interactive());
  // The same screen is kept, shown nowhere.
  linux.Services().console->Write("kept");
  // Each Services() call fills a new struct with pointers to the same parts, so text written
  // through one is read through another.
  EXPECT_EQ(linux.Services().console->CharAt(1, 1), 'k');
  linux.Services().loop->Delay(1);
}

TEST(LinuxPlatform, RunOnTheSysopsTerminal) {
  test_support::PtyPair pty;
  termios before = pty.Modes();
  SilentSpeaker speaker;
  LinuxPlatform linux({.terminalPath = pty.Path()}, &speaker);
  Services services = linux.Services();
  EXPECT_TRUE(linux.Interactive());
  EXPECT_EQ(services.speaker, &speaker);
  // Without ICANON a key arrives with no Enter, without ECHO it does not mark the screen, and
  // without ISIG Ctrl+C is an ordinary byte.
  EXPECT_EQ(pty.Modes().c_lflag & (ECHO | ICANON | ISIG), 0u);

  services.console->Write("Door");
  services.loop->WaitForInput(services.clock->MonotonicMs());  // shows the screen first
  EXPECT_NE(pty.Received().find("Door"), std::string::npos);

  pty.Type("\x1b[20~");
  // ESC [ 20 ~ is F9, an extended key: the decoder queues 0 and then scan code 0x43, so one key
  // takes two reads.
  EXPECT_EQ(services.keyboard->ReadKey(), 0);
  EXPECT_EQ(services.keyboard->ReadKey(), 0x43);

  // Written after the last wait, so it is left to Restore to show it.
  services.console->Write(" ends");
  linux.Restore();
  std::string last = pty.Received();
  EXPECT_NE(last.find("ends"), std::string::npos);  // the last screen went out first
  EXPECT_TRUE(last.ends_with("\x1b[0m\x1b[?25h"));  // pen reset, cursor shown
  EXPECT_EQ(pty.Modes().c_lflag, before.c_lflag);
  linux.Restore();
}

}  // namespace
}  // namespace platform
