// The sysop's terminal: termios raw mode, the alternate screen, SIGWINCH waking the wait, and
// job control (SIGTSTP gives the terminal back before the stop, SIGCONT takes it again).
#include "platform/linux_terminal.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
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

// What the job-control handlers need of the one open terminal. Handlers cannot reach the object,
// so the descriptor and both sets of modes are kept here, the modes written before the
// descriptor is published.
struct JobControl {
  std::atomic<int> fd{-1};
  termios savedModes{};
  termios rawModes{};
  // The door holds the terminal (between Acquire and Release), and it is raw right now.
  std::atomic<bool> held{false};
  std::atomic<bool> raw{false};
  std::atomic<bool> repaint{false};
};
JobControl gJob;

bool InForeground(int fd) {
  return tcgetpgrp(fd) == getpgrp();
}

// Everything below is async-signal-safe: write, tcsetattr, tcgetpgrp, sigaction, raise.
void SetModesNow(int fd, const termios& modes) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

// Raw again, when the door holds the terminal and is in its foreground (a job continued in the
// background waits for the foreground), and a full repaint at the next flush.
void Retake() {
  int fd = gJob.fd.load();
  if (fd < 0 || !gJob.held.load() || !InForeground(fd)) return;
  SetModesNow(fd, gJob.rawModes);
  gJob.raw.store(true);
  gJob.repaint.store(true);
  NotifyInput();
}

void OnStop(int) {
  int saved = errno;
  int fd = gJob.fd.load();
  if (fd >= 0 && gJob.raw.exchange(false)) {
    [[maybe_unused]] ssize_t n = write(fd, kNormalPen.data(), kNormalPen.size());
    SetModesNow(fd, gJob.savedModes);
  }
  // Stop as the default action would, and carry on here once continued.
  struct sigaction stop = {}, ours = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp, before;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, &before);
  raise(SIGTSTP);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  Retake();
  errno = saved;
}

// Also after a SIGSTOP, which cannot be caught, or when a shell put its own modes back.
void OnContinue(int) {
  int saved = errno;
  Retake();
  errno = saved;
}

void InstallJobControl(int fd, const termios& saved, const termios& raw) {
  gJob.savedModes = saved;
  gJob.rawModes = raw;
  gJob.fd.store(fd);
  struct sigaction sa = {};
  sigemptyset(&sa.sa_mask);
  // Changing the modes from the background would stop the door again.
  sigaddset(&sa.sa_mask, SIGTTOU);
  sigaddset(&sa.sa_mask, SIGCONT);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnStop;
  sigaction(SIGTSTP, &sa, nullptr);
  sa.sa_handler = OnContinue;
  sigaction(SIGCONT, &sa, nullptr);
}

void RemoveJobControl() {
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  gJob.fd.store(-1);
  gJob.held.store(false);
  gJob.raw.store(false);
}

termios RawModes(const termios& saved) {
  termios raw = saved;
  cfmakeraw(&raw);
  // Reads return what is there; with O_NONBLOCK an empty read is EAGAIN, and 0 means hang-up.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool LinuxTerminal::TakeRepaint() {
  return gJob.repaint.exchange(false);
}

bool LinuxTerminal::Held() const {
  return acquired_ && gJob.raw.load();
}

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
  InstallJobControl(fd, saved, RawModes(saved));
  WatchSysopTerminal(fd);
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
  // The door draws on the normal screen, so that its last screen (the exit screen, or why the
  // call ended) is still there for the sysop after it has gone.
  SetModes(RawModes(saved_));
  acquired_ = true;
  gJob.raw.store(true);
  gJob.held.store(true);
}

void LinuxTerminal::Release() {
  if (!acquired_) return;
  gJob.held.store(false);
  gJob.raw.store(false);
  Send(kNormalPen);
  SetModes(saved_);
  acquired_ = false;
}

void LinuxTerminal::Restore() {
  if (restored_) return;
  Release();
  signal(SIGWINCH, SIG_DFL);
  RemoveJobControl();
  WatchSysopTerminal(-1);
  restored_ = true;
}

bool LinuxTerminal::Send(std::string_view bytes) {
  return WriteWithin(fd_, bytes, kSendBudgetMs) == WriteOutcome::kDone;
}

}  // namespace platform
