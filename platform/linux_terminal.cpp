// The sysop's terminal: termios raw mode, the alternate screen, and SIGWINCH waking the wait.
#include "platform/linux_terminal.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_write.hpp"
#include "platform/wakeup.hpp"

namespace platform {

namespace {

constexpr int kSendBudgetMs = 250;
// SGR reset and cursor shown, for whoever has the terminal next.
constexpr std::string_view kNormalPen = "\x1b[0m\x1b[?25h";

// A resized terminal is redrawn at the next flush; wake the wait so that comes soon.
void OnWindowChange(int) {
  int saved = errno;
  NotifyInput();
  errno = saved;
}

// A process outside the terminal's foreground would be stopped by SIGTTOU for changing its
// modes; with SIGTTOU blocked in this thread the kernel lets the change through.
class BlockTtou {
 public:
  BlockTtou() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockTtou() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  BlockTtou(const BlockTtou&) = delete;
  BlockTtou& operator=(const BlockTtou&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

std::unique_ptr<LinuxTerminal> LinuxTerminal::Open(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  termios saved{};
  if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
    close(fd);
    return nullptr;
  }
  // A terminal that is not our controlling one has no foreground to be in.
  pid_t foreground = tcgetpgrp(fd);
  bool isForeground = foreground == getpgrp();
  if (foreground >= 0 && !isForeground) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<LinuxTerminal> terminal(new LinuxTerminal(fd, saved, isForeground));
  InputWakeFd();  // the wake-up pipe exists before the handler can use it
  struct sigaction sa = {};
  sa.sa_handler = OnWindowChange;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  terminal->Acquire();
  return terminal;
}

LinuxTerminal::LinuxTerminal(int fd, const termios& saved, bool foreground)
    : fd_(fd), saved_(saved), foreground_(foreground) {}

LinuxTerminal::~LinuxTerminal() {
  Restore();
  close(fd_);
}

bool LinuxTerminal::SetModes(const termios& modes) {
  BlockTtou blocked;
  int r;
  do {
    r = tcsetattr(fd_, TCSANOW, &modes);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

void LinuxTerminal::Acquire() {
  if (acquired_ || restored_) return;
  if (foreground_ && tcgetpgrp(fd_) != getpgrp()) {
    BlockTtou blocked;
    tcsetpgrp(fd_, getpgrp());
  }
  termios raw = saved_;
  cfmakeraw(&raw);
  // Reads return what is there; with O_NONBLOCK an empty read is EAGAIN, and 0 means hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // The door draws on the normal screen, so that its last screen (the exit screen, or why the
  // call ended) is still there for the sysop after it has gone.
  SetModes(raw);
  acquired_ = true;
}

void LinuxTerminal::Release() {
  if (!acquired_) return;
  Send(kNormalPen);
  SetModes(saved_);
  acquired_ = false;
}

void LinuxTerminal::Restore() {
  if (restored_) return;
  Release();
  signal(SIGWINCH, SIG_DFL);
  restored_ = true;
}

bool LinuxTerminal::Send(std::string_view bytes) {
  return WriteWithin(fd_, bytes, kSendBudgetMs) == WriteOutcome::kDone;
}

}  // namespace platform
