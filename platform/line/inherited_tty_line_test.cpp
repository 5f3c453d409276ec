// A serial line handed down as a descriptor: reopened by name, the BBS's descriptor untouched.
#include "platform/line/inherited_tty_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>

namespace platform {
namespace {

// Drives OpenInheritedTtyLine with a real pty pair for the accepted case, and with a pipe end and
// -1 for the refused ones.
TEST(InheritedTtyLine, ReopensTheTerminalAndLeavesTheDescriptorAsItWas) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int flags = fcntl(slave, F_GETFL);
  std::string error;
  auto line = OpenInheritedTtyLine(slave, &error);
  ASSERT_TRUE(line) << error;
  // Write takes a point on the monotonic clock in milliseconds, not a duration: now plus 1000.
  int64_t deadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count() +
                     1000;
  EXPECT_EQ(line->Write('Z', deadline), WriteResult::kSent);
  pollfd p = {master, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  char c = 0;
  EXPECT_EQ(read(master, &c, 1), 1);
  EXPECT_EQ(c, 'Z');
  line->Close();
  // O_NONBLOCK belongs to the open file description, so a mere dup would have changed these flags
  // too; a fresh open has its own.
  EXPECT_EQ(fcntl(slave, F_GETFL), flags) << "still open, still blocking";
  close(slave);
  close(master);
}

// The pipe end is open and readable, so only the terminal check can refuse it.
TEST(InheritedTtyLine, RefusesWhatIsNoTerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  EXPECT_FALSE(OpenInheritedTtyLine(fds[0], &error));
  EXPECT_EQ(error, "descriptor " + std::to_string(fds[0]) + " is not a terminal device");
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(OpenInheritedTtyLine(-1, &error));
}

}  // namespace
}  // namespace platform
