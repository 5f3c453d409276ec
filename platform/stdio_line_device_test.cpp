// The --stdio line, each case in a child with its own standard input and output: a terminal made
// raw and put back, end of file and SIGHUP as carrier loss, a reader gone (EPIPE) while writing.
#include "platform/stdio_line_device.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/wakeup.hpp"
#include "test_support/in_child.hpp"

namespace platform {
namespace {

using test_support::InChild;

// Waits on the line as the door's one wait does, taking what the kernel holds, until it has no
// carrier.
bool CarrierGoesWithin(LineDevice& line, int ms) {
  // The limit counts turns of 10 ms, not real time: 5000 allows at most 500 turns, and one that
  // poll ends early still counts in full.
  for (int waited = 0; line.Carrier() && waited < ms; waited += 10) {
    pollfd p = {line.InputFd(), POLLIN, 0};
    // With no descriptor to watch the count is 0, and poll is then just a 10 ms sleep.
    poll(&p, p.fd >= 0 ? 1 : 0, 10);
    line.TakeInput(1024, p.revents);
  }
  // Asked again, because the loop also ends when the time runs out with the carrier still there.
  return !line.Carrier();
}

// Each check that fails returns its own number, so the child's exit status tells which step went
// wrong.
TEST(StdioLine, TerminalOnStdinIsRawForTheRunAndPutBack) {
  EXPECT_EQ(InChild([] {
              int master = -1, slave = -1;
              if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
              dup2(slave, 0);
              dup2(slave, 1);
              termios before{};
              tcgetattr(0, &before);
              // The terminal must start with echo and line editing on, or finding them off later
              // would prove nothing.
              if ((before.c_lflag & (ECHO | ICANON)) != (ECHO | ICANON)) return 2;
              int flags = fcntl(0, F_GETFL);
              std::string error;
              auto line = OpenStdioLine(&error);
              if (!line) return 3;
              termios during{};
              tcgetattr(0, &during);
              // ISIG off means the caller's Ctrl-C arrives as a byte instead of raising a signal.
              if ((during.c_lflag & (ECHO | ICANON | ISIG)) != 0) return 4;
              if (!line->Carrier() || !line->ClearToSend()) return 5;
              // One terminal both ways: the kernel acts on the caller's XOFF.
              if ((during.c_iflag & (IXON | IXANY)) != (IXON | IXANY)) return 8;
              if (!line->KernelFlowControl()) return 9;
              // Closed by hand, so that the settings are compared while the child still runs and
              // the line object still exists.
              line->Close();
              termios after{};
              tcgetattr(0, &after);
              if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) return 6;
              if (fcntl(0, F_GETFL) != flags) return 7;
              return 0;
            }),
            "exit 0");
}

TEST(StdioLine, EndOfFileOnStdinIsCarrierLossWithoutSighup) {
  EXPECT_EQ(InChild([] {
              int in[2], out[2];
              if (pipe(in) != 0 || pipe(out) != 0) return 1;
              dup2(in[0], 0);
              dup2(out[1], 1);
              close(in[0]);
              std::string error;
              auto line = OpenStdioLine(&error);
              if (!line) return 2;
              std::string got;
              line->StartReceiver([&](uint8_t b) { got += static_cast<char>(b); });
              if (write(in[1], "hi", 2) != 2) return 3;
              // This is the only write end of the pipe, so closing it gives end of file on
              // standard input once "hi" has been read.
              close(in[1]);
              if (!CarrierGoesWithin(*line, 5000)) return 4;
              // Bytes sent before the end of file must still reach the receiver; losing the
              // carrier may not cut them off.
              if (got != "hi") return 5;
              // Shows that the end of file alone took the carrier away, with no hangup signal
              // involved.
              if (HangupReceived()) return 6;
              return 0;
            }),
            "exit 0");
}

TEST(StdioLine, SighupIsCarrierLoss) {
  EXPECT_EQ(InChild([] {
              // Must come before the kill below: the default action of SIGHUP would end the child.
              InstallSignalHandlers();
              int in[2], out[2];
              if (pipe(in) != 0 || pipe(out) != 0) return 1;
              dup2(in[0], 0);
              dup2(out[1], 1);
              std::string error;
              auto line = OpenStdioLine(&error);
              if (!line) return 2;
              line->StartReceiver([](uint8_t) {});
              if (!line->Carrier()) return 3;
              // The write end in[1] is still open, so an end of file cannot be what ends the
              // carrier here.
              kill(getpid(), SIGHUP);
              if (!CarrierGoesWithin(*line, 5000)) return 4;
              if (line->Write('x', INT64_MAX) != WriteResult::kLineGone) return 5;
              return 0;
            }),
            "exit 0");
}

TEST(StdioLine, ReaderGoneWhileWritingIsCarrierLossNotSigpipe) {
  EXPECT_EQ(InChild([] {
              // Left at its default action, SIGPIPE would end the child at the first write after
              // the reader has gone, before a check could report anything.
              InstallSignalHandlers();
              int in[2], out[2];
              if (pipe(in) != 0 || pipe(out) != 0) return 1;
              dup2(in[0], 0);
              dup2(out[1], 1);
              close(out[1]);
              std::string error;
              auto line = OpenStdioLine(&error);
              if (!line) return 2;
              line->StartReceiver([](uint8_t) {});
              // The pipe takes 64 KiB unread; then the reader goes away mid-screen.
              for (int i = 0; i < 70000; ++i) {
                // This is the only read end, so writes to the pipe fail from here on. The 30000
                // bytes before it fit in the pipe's 65536, so they succeed with nobody reading.
                if (i == 30000) close(out[0]);
                WriteResult r = line->Write('x', INT64_MAX);
                if (i < 30000 && r != WriteResult::kSent) return 3;
                // The write at 30000 itself is held to neither result; from 30001 on each one must
                // report the line gone.
                if (i > 30000 && r != WriteResult::kLineGone) return 4;
              }
              if (line->Carrier()) return 5;
              return 0;
            }),
            "exit 0");
}

TEST(StdioLine, ClosedStandardInputIsAReason) {
  EXPECT_EQ(InChild([] {
              close(0);
              std::string error;
              if (OpenStdioLine(&error)) return 1;
              // A system call on the closed descriptor 0 fails with EBADF, whose system text ends
              // the expected message.
              return error == "standard input: Bad file descriptor" ? 0 : 2;
            }),
            "exit 0");
}

}  // namespace
}  // namespace platform
