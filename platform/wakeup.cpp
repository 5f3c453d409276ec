// The self-pipe behind wake-ups and the signal flags.
#include "platform/wakeup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// Turns signals and input notices into bytes on a pipe, whose read end a poll can watch. The bytes
// say only that something happened; which signal came is read from the two flags, which stay set
// once raised.
int gPipe[2] = {-1, -1};
volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gTerminate = 0;

void EnsurePipe() {
  if (gPipe[0] >= 0) return;
  // Non-blocking at both ends: a full pipe cannot stall the signal handler, and draining stops
  // once the pipe is empty.
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
}

void OnSignal(int sig) {
  // The write may change errno under the code that was interrupted.
  int saved = errno;
  if (sig == SIGHUP) gHangup = 1;
  if (sig == SIGTERM) gTerminate = 1;
  if (gPipe[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &c, 1);
  }
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
  // The pipe comes first, so a signal finds it ready.
  EnsurePipe();
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool HangupReceived() {
  return gHangup != 0;
}
bool TerminateReceived() {
  return gTerminate != 0;
}

void NotifyInput() {
  EnsurePipe();
  if (gPipe[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &c, 1);
  }
}

int InputWakeFd() {
  EnsurePipe();
  return gPipe[0];
}

void DrainInputWake() {
  if (gPipe[0] < 0) return;
  char buf[64];
  while (read(gPipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace platform
