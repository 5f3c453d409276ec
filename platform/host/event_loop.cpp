// The Linux wait loop: poll(2) over the wake-up pipe, the keyboard, the line, the watched
// descriptors and a child's pidfd; clock_nanosleep for delays.
#include "platform/host/event_loop.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/keys/linux_keyboard.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/system/linux_system.hpp"
#include "platform/system/wakeup.hpp"

namespace platform {

namespace {

// How long a child asked to end by SIGHUP has before SIGKILL: a shell saves its history and
// passes the hang-up to its jobs well within it.
constexpr int64_t kChildGraceMs = 500;

int OpenPidFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// Waits for the child, or until the deadline; true when it has been reaped.
bool ReapBy(pid_t pid, int pidFd, int64_t deadlineMs, Clock& clock) {
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    int64_t left = deadlineMs - clock.MonotonicMs();
    if (left <= 0) return false;
    // Without a pidfd (an old kernel) the child is looked at every 10 ms.
    pollfd p{pidFd, POLLIN, 0};
    if (pidFd < 0) {
      clock.SleepUntil(clock.MonotonicMs() + std::min<int64_t>(left, 10));
    } else {
      poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    }
  }
}

// Brings a turn's end forward to the moment given.
void Earliest(std::optional<int64_t>& until, int64_t at) {
  until = until ? std::min(*until, at) : at;
}

// The terminal's foreground process group, as tcsetpgrp sets it from a background group.
void SetForeground(int fd, pid_t group) {
  if (fd < 0 || group <= 0) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(fd, group);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

void LinuxEventLoop::WatchFd(int fd) {
  if (fd >= 0 && std::find(watched_.begin(), watched_.end(), fd) == watched_.end()) {
    watched_.push_back(fd);
  }
}

void LinuxEventLoop::UnwatchFd(int fd) {
  std::erase(watched_, fd);
}

void LinuxEventLoop::ShowScreen() {
  // The caller's output first: the echo of a key reaches the caller one write sooner.
  FlushLine();
  if (display_ != nullptr && console_ != nullptr) display_->Flush(*console_);
}

void LinuxEventLoop::ForgetQuiet() {
  watchedQuiet_ = false;
  if (keyboard_ != nullptr) keyboard_->SetQuiet(false);
}

void LinuxEventLoop::SleepUntil(int64_t deadlineMs) {
  ForgetQuiet();
  ShowScreen();
  for (;;) {
    if (!HasTimers()) {
      clock_.SleepUntil(deadlineMs);
      if (clock_.MonotonicMs() >= deadlineMs) return;
      continue;
    }
    clock_.SleepUntil(std::min(*NextTimerMs(), deadlineMs));
    RunDueTimers(clock_.MonotonicMs());
    if (clock_.MonotonicMs() >= deadlineMs) return;
  }
}

void LinuxEventLoop::WaitForInput(std::optional<int64_t> deadlineMs) {
  Turn(deadlineMs, Sources::kAll);
}

void LinuxEventLoop::WaitForLine(int64_t deadlineMs) {
  Turn(deadlineMs, Sources::kLine);
}

void LinuxEventLoop::WaitForLineQueueingKeys(int64_t deadlineMs) {
  Turn(deadlineMs, Sources::kLineQueueingKeys);
}

void LinuxEventLoop::Turn(std::optional<int64_t> deadlineMs, Sources sources, int childFd) {
  if (HasTimers()) Earliest(deadlineMs, *NextTimerMs());
  Poll(deadlineMs, sources, childFd);
  if (HasTimers()) RunDueTimers(clock_.MonotonicMs());
}

// Where this turn's sources sit in fds_, and what was asked of them.
struct LinuxEventLoop::PollSet {
  bool keys = false;  // the sysop's keys and the attached consoles are read this turn
  int keyFd = -1;
  LineWaiter* line = nullptr;
  LineWaiter::Watch watch;
  std::size_t keyAt = 0;
  std::size_t lineAt = 0;
  std::size_t childAt = 0;
  std::size_t watchedAt = 0;
};

void LinuxEventLoop::Poll(std::optional<int64_t> deadlineMs, Sources sources, int childFd) {
  ShowScreen();  // its look at the attached consoles is left to the poll that follows
  ForgetQuiet();
  childReady_ = false;
  PollSet set;
  // The sysop's keys are read; only a wait for input is ended by those already queued.
  set.keys = sources == Sources::kAll || sources == Sources::kLineQueueingKeys;
  std::optional<int64_t> until = deadlineMs;
  if (!WatchKeyboard(sources == Sources::kAll, set, until)) return;
  WatchLine(set, until);
  const int timeout = TimeoutMs(until);
  FillPollSet(set, childFd);
  int r = poll(fds_.data(), fds_.size(), timeout);
  if (r < 0) return;  // a signal: the caller looks at what changed
  if (set.keys) NoteQuiet(set);
  if (r == 0) return;  // the deadline
  ServeReady(set, childFd);
}

bool LinuxEventLoop::WatchKeyboard(bool localInput, PollSet& set, std::optional<int64_t>& until) {
  if (keyboard_ == nullptr) return true;
  if (localInput) {
    if (keyboard_->HasQueuedKey()) return false;
    if (auto esc = keyboard_->PendingDeadline()) Earliest(until, *esc);
    set.keyFd = keyboard_->PollFd();
  } else if (set.keys && keyboard_->QueueHasRoom()) {
    set.keyFd = keyboard_->PollFd();
  }
  return true;
}

void LinuxEventLoop::WatchLine(PollSet& set, std::optional<int64_t>& until) {
  set.line = GetLineWaiter();
  if (set.line == nullptr) return;
  set.watch = set.line->WatchNow();
  if (set.watch.deadlineMs) Earliest(until, *set.watch.deadlineMs);
  // Caller bytes wait for the door: this turn only looks at the other sources.
  if (set.watch.ready) until = clock_.MonotonicMs();
}

int LinuxEventLoop::TimeoutMs(std::optional<int64_t> until) {
  if (!until) return -1;
  int64_t left = *until - clock_.MonotonicMs();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
}

void LinuxEventLoop::FillPollSet(PollSet& set, int childFd) {
  const LineWaiter::Watch& watch = set.watch;
  const bool lineIn = watch.inFd >= 0;
  const bool lineOut = watch.room && watch.outFd >= 0 && watch.outFd != watch.inFd;
  // Sized once for the turn (the same size turn after turn, so it allocates nothing), then
  // filled in place.
  std::size_t n = 1;
  set.keyAt = n;
  n += set.keyFd >= 0;
  set.lineAt = n;
  n += lineIn + lineOut;
  set.childAt = n;
  n += childFd >= 0;
  set.watchedAt = n;
  // Without the keys the terminal and the attached consoles wait for later.
  if (set.keys) n += watched_.size();
  fds_.resize(n);
  pollfd* p = fds_.data();
  *p++ = {InputWakeFd(), POLLIN, 0};
  if (set.keyFd >= 0) *p++ = {set.keyFd, POLLIN, 0};
  if (lineIn) {
    short events = static_cast<short>((watch.input ? POLLIN : 0) | POLLRDHUP);
    if (watch.room && watch.outFd == watch.inFd) events = static_cast<short>(events | POLLOUT);
    *p++ = {watch.inFd, events, 0};
  }
  if (lineOut) *p++ = {watch.outFd, POLLOUT, 0};
  if (childFd >= 0) *p++ = {childFd, POLLIN, 0};
  if (set.keys) {
    for (int fd : watched_) *p++ = {fd, POLLIN, 0};
  }
}

void LinuxEventLoop::NoteQuiet(const PollSet& set) {
  if (set.keyFd >= 0) keyboard_->SetQuiet(fds_[set.keyAt].revents == 0);
  bool quiet = true;
  for (std::size_t i = set.watchedAt; i < fds_.size(); ++i) quiet = quiet && fds_[i].revents == 0;
  watchedQuiet_ = quiet;
}

void LinuxEventLoop::ServeReady(const PollSet& set, int childFd) {
  if (fds_[0].revents & POLLIN) DrainInputWake();
  // A hung-up terminal stays readable; the keyboard reads the end and stops watching it.
  if (set.keyFd >= 0 && (fds_[set.keyAt].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    keyboard_->KeyPressed();
  }
  // Room for output needs nothing here: the next turn writes. The line takes at most what its
  // ring has room for.
  if (set.watch.inFd >= 0 && (fds_[set.lineAt].revents & ~POLLOUT) != 0) {
    set.line->Polled(fds_[set.lineAt].revents);
  }
  if (childFd >= 0 && fds_[set.childAt].revents != 0) childReady_ = true;
  // A watched descriptor that was closed would end every turn at once.
  for (std::size_t i = set.watchedAt; i < fds_.size(); ++i) {
    if (fds_[i].revents & POLLNVAL) UnwatchFd(fds_[i].fd);
  }
}

bool LinuxEventLoop::RunChild(const std::string& path, const std::function<void()>& eachTurn) {
  if (system_ == nullptr) return false;
  const int terminalFd = keyboard_ != nullptr ? keyboard_->PollFd() : -1;
  const pid_t foreground = terminalFd >= 0 ? tcgetpgrp(terminalFd) : -1;
  const bool ownGroup = terminalFd >= 0;
  const pid_t pid = system_->StartProgram(path, ownGroup);
  if (pid <= 0) return false;
  const int pidFd = OpenPidFd(pid);
  for (;;) {
    // The child owns the sysop's terminal: only the line, the signals and the child are watched.
    std::optional<int64_t> look;
    if (pidFd < 0) look = clock_.MonotonicMs() + 100;
    Turn(look, Sources::kLine, pidFd);
    if (TerminateReceived() || HangupReceived()) {
      EndChild(pid, pidFd, ownGroup);
      break;
    }
    if ((childReady_ || pidFd < 0) && ReapBy(pid, pidFd, clock_.MonotonicMs(), clock_)) break;
    if (eachTurn) eachTurn();
  }
  if (pidFd >= 0) close(pidFd);
  if (foreground > 0) SetForeground(terminalFd, foreground);
  return true;
}

void LinuxEventLoop::EndChild(pid_t pid, int pidFd, bool ownGroup) {
  // What a terminal's hang-up sends the foreground job; a stopped job is woken to take it. A
  // child in the door's own group is signalled alone.
  auto signal = [pid, ownGroup](int sig) { ownGroup ? killpg(pid, sig) : kill(pid, sig); };
  signal(SIGHUP);
  signal(SIGCONT);
  if (ReapBy(pid, pidFd, clock_.MonotonicMs() + kChildGraceMs, clock_)) return;
  signal(SIGKILL);
  ReapBy(pid, pidFd, INT64_MAX, clock_);
}

}  // namespace platform
