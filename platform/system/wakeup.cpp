// The self-pipe behind wake-ups and the signal flags.
#include "platform/system/wakeup.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace wakeup_detail {
volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gTerminate = 0;
}  // namespace wakeup_detail

using wakeup_detail::gHangup;
using wakeup_detail::gTerminate;

namespace {

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gSysopTerminalFd = -1;
volatile sig_atomic_t gSysopTerminalGone = 0;

// A hung-up terminal polls as hung up from the moment the kernel hangs it up, before it sends
// the signals of the hang-up; poll(2) may be called from a signal handler.
bool SysopTerminalHungUp() {
  int fd = gSysopTerminalFd;
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void EnsurePipe() {
  if (gPipe[0] >= 0) return;
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) gPipe[0] = gPipe[1] = -1;
}

void OnSignal(int sig) {
  int saved = errno;
  if (sig == SIGHUP) {
    // Closing the sysop's window can bring several SIGHUPs (the kernel's, the shell's): all of
    // them belong to the terminal while it stays hung up.
    if (SysopTerminalHungUp()) {
      gSysopTerminalGone = 1;
    } else {
      gHangup = 1;
    }
  }
  if (sig == SIGTERM) gTerminate = 1;
  if (gPipe[1] >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(gPipe[1], &c, 1);
  }
  errno = saved;
}

}  // namespace

void InstallSignalHandlers() {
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

void WatchSysopTerminal(int fd) {
  gSysopTerminalFd = fd;
}
bool SysopTerminalGone() {
  return gSysopTerminalGone != 0;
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
