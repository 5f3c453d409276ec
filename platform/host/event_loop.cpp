// The Linux wait loop: one epoll instance over the wake-up pipe, the keyboard, the line, the
// watched descriptors and a child's pidfd, kept from turn to turn; clock_nanosleep for delays.
#include "platform/host/event_loop.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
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

// epoll's event bits are poll(2)'s: the sources read what a wait found as poll's revents.
static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLERR == POLLERR &&
              EPOLLHUP == POLLHUP && EPOLLRDHUP == POLLRDHUP);

short Revents(uint32_t events) {
  return static_cast<short>(events & 0xFFFF);
}

// An event's data: the slot in its low bits, above them a number new to each registration.
constexpr int kSlotBits = 3;
constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;

}  // namespace

LinuxEventLoop::~LinuxEventLoop() {
  if (epollFd_ >= 0) close(epollFd_);
  if (timerFd_ >= 0) close(timerFd_);
}

void LinuxEventLoop::WatchFd(int fd) {
  if (fd < 0) return;
  auto it = std::find_if(watched_.begin(), watched_.end(),
                         [fd](const Registration& w) { return w.fd == fd; });
  if (it == watched_.end()) {
    Registration w;
    w.fd = fd;
    w.events = EPOLLIN;
    watched_.push_back(w);
    watchedSynced_ = false;  // the next turn that reads the keys enters it
    SizeEvents();
    return;
  }
  // Watched again: the number may now be another file's, one the kernel's set does not hold.
  if (it->inKernel) Enter(*it, kWatched);
}

void LinuxEventLoop::UnwatchFd(int fd) {
  auto it = std::find_if(watched_.begin(), watched_.end(),
                         [fd](const Registration& w) { return w.fd == fd; });
  if (it == watched_.end()) return;
  Leave(*it);
  watched_.erase(it);
  watchedStandIn_ = std::any_of(watched_.begin(), watched_.end(),
                                [](const Registration& w) { return w.standIn != 0; });
}

void LinuxEventLoop::LineWaiterChanged() {
  Want(lineIn_, kLineIn, -1, 0);
  Want(lineOut_, kLineOut, -1, EPOLLOUT);
}

// The steps of every turn are inlined into it, so that a turn runs through few lines of code.
#define PARLEYBOX_TURN_STEP [[gnu::always_inline]] inline

PARLEYBOX_TURN_STEP void LinuxEventLoop::ShowScreen() {
  // The caller's output first: the echo of a key reaches the caller one write sooner.
  FlushLine();
  if (shows_) display_->Flush(*console_);
}

PARLEYBOX_TURN_STEP void LinuxEventLoop::ForgetQuiet() {
  watchedQuiet_ = false;
  if (keyboard_ != nullptr) keyboard_->SetQuiet(false);
}

void LinuxEventLoop::SleepUntil(int64_t deadlineMs) {
  ForgetQuiet();
  ShowScreen();
  for (;;) {
    if (!HasTimers()) {
      clock_.SleepUntil(deadlineMs);
      if (NowMs() >= deadlineMs) return;
      continue;
    }
    clock_.SleepUntil(std::min(*NextTimerMs(), deadlineMs));
    RunDueTimers(NowMs());
    if (NowMs() >= deadlineMs) return;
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
  if (HasTimers()) RunDueTimers(NowMs());
}

// What a turn asks of its sources.
struct LinuxEventLoop::Asked {
  bool keys = false;  // the sysop's keys and the attached consoles are read this turn
  int keyFd = -1;
  LineWaiter* line = nullptr;
  LineWaiter::Watch watch;
};

void LinuxEventLoop::Poll(std::optional<int64_t> deadlineMs, Sources sources, int childFd) {
  ShowScreen();  // its look at the attached consoles is left to the wait that follows
  Asked asked;
  // The sysop's keys are read; only a wait for input is ended by those already queued.
  asked.keys = sources == Sources::kAll || sources == Sources::kLineQueueingKeys;
  ForgetQuiet();
  childReady_ = false;
  std::optional<int64_t> until = deadlineMs;
  if (!WatchKeyboard(sources == Sources::kAll, asked, until)) return;
  WatchLine(asked, until);
  Register(asked, childFd);
  const int timeout = DeadlineTimeout(until);
  Ready ready;
  const int n = Wait(timeout, asked.keys, ready);
  if (n < 0) return;  // a signal: the caller looks at what changed
  if (asked.keys) NoteQuiet(asked, ready);
  if (n > 0) ServeReady(asked, ready);
  if (ready.stale) RebuildSet();
}

PARLEYBOX_TURN_STEP bool LinuxEventLoop::WatchKeyboard(bool localInput, Asked& asked,
                                                       std::optional<int64_t>& until) {
  if (keyboard_ == nullptr) return true;
  if (localInput) {
    if (keyboard_->HasQueuedKey()) return false;
    if (auto esc = keyboard_->PendingDeadline()) Earliest(until, *esc);
    asked.keyFd = keyboard_->PollFd();
  } else if (asked.keys && keyboard_->QueueHasRoom()) {
    asked.keyFd = keyboard_->PollFd();
  }
  return true;
}

PARLEYBOX_TURN_STEP void LinuxEventLoop::WatchLine(Asked& asked, std::optional<int64_t>& until) {
  asked.line = GetLineWaiter();
  if (asked.line == nullptr) return;
  asked.watch = asked.line->WatchNow();
  if (asked.watch.deadlineMs) Earliest(until, *asked.watch.deadlineMs);
  // Caller bytes wait for the door: this turn only looks at the other sources.
  if (asked.watch.ready) until = NowMs();
}

PARLEYBOX_TURN_STEP int LinuxEventLoop::TimeoutMs(std::optional<int64_t> until) {
  if (!until) return -1;
  int64_t left = *until - NowMs();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
}

PARLEYBOX_TURN_STEP int LinuxEventLoop::DeadlineTimeout(std::optional<int64_t> until) {
  const std::optional<int64_t> last = lastUntil_;
  lastUntil_ = until;
  if (!until || polling_) return TimeoutMs(until);
  if (armedMs_ == until) return -1;
  // Asked a second time: armed once for all the turns that ask it again.
  if (last == until && ArmTimer(*until)) return -1;
  return TimeoutMs(until);
}

bool LinuxEventLoop::ArmTimer(int64_t atMs) {
  const int64_t left = atMs - NowMs();
  if (left <= 0) return false;
  if (timerFd_ < 0) timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timerFd_ < 0) return false;
  // Edge-triggered: each expiry is told once, and the timer is never read.
  Want(timer_, kTimer, timerFd_, EPOLLIN | EPOLLET);
  if (!timer_.inKernel) return false;
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(left / 1000);
  spec.it_value.tv_nsec = static_cast<long>(left % 1000 * 1'000'000);
  if (timerfd_settime(timerFd_, 0, &spec, nullptr) != 0) return false;
  armedMs_ = atMs;
  return true;
}

PARLEYBOX_TURN_STEP void LinuxEventLoop::Register(const Asked& asked, int childFd) {
  const LineWaiter::Watch& watch = asked.watch;
  Held now;
  now.keyFd = asked.keyFd;
  now.inFd = watch.inFd;
  if (watch.inFd >= 0) {
    // A hang-up is watched even while the ring has no room for input.
    now.inEvents = (watch.input ? uint32_t{EPOLLIN} : 0) | EPOLLRDHUP;
    if (watch.room && watch.outFd == watch.inFd) now.inEvents |= EPOLLOUT;
  }
  const bool lineOut = watch.room && watch.outFd >= 0 && watch.outFd != watch.inFd;
  now.outFd = lineOut ? watch.outFd : -1;
  now.childFd = childFd;
  now.keys = asked.keys;
  if (now.Same(held_) && watchedSynced_) [[likely]] {
    return;  // the common turn
  }
  Reregister(now);
}

[[gnu::noinline]] void LinuxEventLoop::Reregister(const Held& now) {
  if (epollFd_ < 0 && !polling_) OpenSet();
  Want(wake_, kWake, InputWakeFd(), EPOLLIN);
  Want(keys_, kKeys, now.keyFd, EPOLLIN);
  Want(lineIn_, kLineIn, now.inFd, now.inEvents);
  Want(lineOut_, kLineOut, now.outFd, EPOLLOUT);
  Want(child_, kChild, now.childFd, EPOLLIN);
  if (timerFd_ >= 0) Want(timer_, kTimer, timerFd_, EPOLLIN | EPOLLET);
  // Without the keys the terminal and the attached consoles wait for later.
  if (now.keys != watchedOn_ || !watchedSynced_) SyncWatched(now.keys);
  standIn_ = (wake_.standIn | keys_.standIn | lineIn_.standIn | lineOut_.standIn | child_.standIn |
              timer_.standIn) != 0;
  // Held unless the kernel refused the set meanwhile (the turns poll) or it must be made anew.
  held_ = polling_ ? Held{} : now;
}

PARLEYBOX_TURN_STEP int LinuxEventLoop::Wait(int timeout, bool keys, Ready& ready) {
  if (epollFd_ < 0) [[unlikely]] {
    return WaitPolled(timeout, keys, ready);
  }
  const bool standIn = standIn_ || (keys && watchedStandIn_);
  if (standIn) timeout = 0;
  const int n = epoll_wait(epollFd_, events_.data(), static_cast<int>(events_.size()), timeout);
  // A frame's turn ends on its timeout with nothing to sort.
  if (n == 0 && !standIn) return 0;
  if (n < 0) return n;
  return Sort(n, standIn, keys, ready);
}

[[gnu::noinline]] int LinuxEventLoop::Sort(int n, bool standIn, bool keys, Ready& ready) {
  auto take = [&ready](const Registration& r, uint64_t tag, short& into, short revents) {
    if (tag == r.tag) {
      into = static_cast<short>(into | revents);
    } else {
      ready.stale = true;
    }
  };
  short ignored = 0;  // room for output (the next turn writes) and the timer need nothing here
  for (int i = 0; i < n; ++i) {
    const uint64_t tag = events_[static_cast<std::size_t>(i)].data.u64;
    const short revents = Revents(events_[static_cast<std::size_t>(i)].events);
    switch (static_cast<Slot>(tag & kSlotMask)) {
      case kWake:
        take(wake_, tag, ready.wake, revents);
        break;
      case kKeys:
        take(keys_, tag, ready.keys, revents);
        break;
      case kLineIn:
        take(lineIn_, tag, ready.line, revents);
        break;
      case kLineOut:
        take(lineOut_, tag, ignored, revents);
        break;
      case kChild:
        take(child_, tag, ready.child, revents);
        break;
      case kTimer:
        take(timer_, tag, ignored, revents);
        armedMs_.reset();  // the deadline came; a turn that asks it again arms it again
        break;
      default: {
        const bool known =
            std::any_of(watched_.begin(), watched_.end(),
                        [tag](const Registration& w) { return w.inKernel && w.tag == tag; });
        ready.watched = ready.watched || known;
        ready.stale = ready.stale || !known;
      }
    }
  }
  if (!standIn) return n;
  ready.wake = static_cast<short>(ready.wake | wake_.standIn);
  ready.keys = static_cast<short>(ready.keys | keys_.standIn);
  ready.line = static_cast<short>(ready.line | lineIn_.standIn);
  ready.child = static_cast<short>(ready.child | child_.standIn);
  ready.watched = ready.watched || (keys && watchedStandIn_);
  return n + 1;
}

int LinuxEventLoop::WaitPolled(int timeout, bool keys, Ready& ready) {
  const Registration* singles[] = {&wake_, &keys_, &lineIn_, &lineOut_, &child_};
  short* into[] = {&ready.wake, &ready.keys, &ready.line, nullptr, &ready.child};
  fds_.clear();
  for (const Registration* r : singles) {
    if (r->fd >= 0) fds_.push_back({r->fd, static_cast<short>(r->events), 0});
  }
  if (keys) {
    for (const Registration& w : watched_) fds_.push_back({w.fd, POLLIN, 0});
  }
  int n = poll(fds_.data(), fds_.size(), timeout);
  if (n <= 0) return n;
  std::size_t at = 0;
  for (std::size_t s = 0; s < std::size(singles); ++s) {
    if (singles[s]->fd < 0) continue;
    if (into[s] != nullptr) *into[s] = fds_[at].revents;
    ++at;
  }
  if (!keys) return n;
  for (Registration& w : watched_) {
    const short revents = fds_[at++].revents;
    ready.watched = ready.watched || revents != 0;
    if (revents & POLLNVAL) {
      w.standIn = POLLNVAL;
      watchedStandIn_ = true;
    }
  }
  return n;
}

PARLEYBOX_TURN_STEP void LinuxEventLoop::NoteQuiet(const Asked& asked, const Ready& ready) {
  if (asked.keyFd >= 0) keyboard_->SetQuiet(ready.keys == 0);
  watchedQuiet_ = !ready.watched;
}

void LinuxEventLoop::ServeReady(const Asked& asked, const Ready& ready) {
  if (ready.wake & POLLIN) DrainInputWake();
  // A hung-up terminal stays readable; the keyboard reads the end and stops watching it.
  if (asked.keyFd >= 0 && (ready.keys & (POLLHUP | POLLERR | POLLNVAL))) keyboard_->KeyPressed();
  // Room for output needs nothing here: the next turn writes. The line takes at most what its
  // ring has room for.
  if (asked.watch.inFd >= 0 && (ready.line & ~POLLOUT) != 0) asked.line->Polled(ready.line);
  if (child_.fd >= 0 && ready.child != 0) childReady_ = true;
  // A watched descriptor that is not open would end every turn at once.
  if (asked.keys && watchedStandIn_) {
    for (std::size_t i = watched_.size(); i-- > 0;) {
      if (watched_[i].standIn & POLLNVAL) UnwatchFd(watched_[i].fd);
    }
  }
}

bool LinuxEventLoop::OpenSet() {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  polling_ = epollFd_ < 0;
  SizeEvents();
  return !polling_;
}

void LinuxEventLoop::SizeEvents() {
  // One for each source with one descriptor, and each watched descriptor.
  const std::size_t most = 6 + watched_.size();
  if (events_.size() < most) events_.resize(most);
}

void LinuxEventLoop::Want(Registration& r, Slot slot, int fd, uint32_t events) {
  if (r.fd == fd && r.events == events) return;
  held_ = Held{};  // changed outside a turn's look (RunChild's end, the line's owner): look again
  if (r.fd != fd) {
    Leave(r);
    r.fd = fd;
  }
  r.events = events;
  if (fd >= 0) Enter(r, slot);
}

void LinuxEventLoop::Enter(Registration& r, Slot slot) {
  r.standIn = 0;
  if (epollFd_ < 0) return;
  r.tag = ++lastTag_ << kSlotBits | slot;
  epoll_event event{};
  event.events = r.events;
  event.data.u64 = r.tag;
  const int op = r.inKernel ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
  int rc = epoll_ctl(epollFd_, op, r.fd, &event);
  // A number the set held whose file was closed is another file's now, not in the set (ENOENT);
  // one the set still holds was left there by a close that skipped UnwatchFd (EEXIST).
  if (rc < 0 && errno == ENOENT && op == EPOLL_CTL_MOD) {
    rc = epoll_ctl(epollFd_, EPOLL_CTL_ADD, r.fd, &event);
  } else if (rc < 0 && errno == EEXIST && op == EPOLL_CTL_ADD) {
    rc = epoll_ctl(epollFd_, EPOLL_CTL_MOD, r.fd, &event);
  }
  r.inKernel = rc == 0;
  if (rc == 0) return;
  if (errno == EPERM) {
    // A file that cannot be polled (a regular file, /dev/null): ready at every turn.
    r.standIn = static_cast<short>(Revents(r.events) & (POLLIN | POLLOUT));
  } else if (errno == EBADF) {
    r.standIn = POLLNVAL;
  } else {
    // The kernel will hold no more (ENOMEM, ENOSPC): the turns poll from now on.
    close(epollFd_);
    epollFd_ = -1;
    polling_ = true;
    for (Registration* single : {&wake_, &keys_, &lineIn_, &lineOut_, &child_, &timer_}) {
      single->inKernel = false;
    }
    armedMs_.reset();
    for (Registration& w : watched_) w.inKernel = false;
    held_ = Held{};
  }
}

bool LinuxEventLoop::Leave(Registration& r) {
  const bool held = r.inKernel;
  r.inKernel = false;
  r.standIn = 0;
  if (!held || epollFd_ < 0) return true;
  // EBADF, ENOENT: the descriptor was closed first, which took it out of the set already.
  return epoll_ctl(epollFd_, EPOLL_CTL_DEL, r.fd, nullptr) == 0 ||
         (errno != EBADF && errno != ENOENT);
}

void LinuxEventLoop::SyncWatched(bool on) {
  watchedStandIn_ = false;
  for (auto it = watched_.begin(); it != watched_.end();) {
    Registration& w = *it;
    if (on && !w.inKernel && w.standIn == 0) Enter(w, kWatched);
    // Closed by its owner without being unwatched: forgotten, as the kernel forgot it.
    if (!on && w.inKernel && !Leave(w)) {
      it = watched_.erase(it);
      continue;
    }
    watchedStandIn_ = watchedStandIn_ || w.standIn != 0;
    ++it;
  }
  watchedOn_ = on;
  watchedSynced_ = true;
}

void LinuxEventLoop::RebuildSet() {
  if (epollFd_ >= 0) close(epollFd_);
  epollFd_ = -1;
  for (Registration* single : {&wake_, &keys_, &lineIn_, &lineOut_, &child_, &timer_}) {
    *single = Registration{};  // entered anew by the next turn
  }
  for (Registration& w : watched_) {
    w.inKernel = false;
    w.standIn = 0;
  }
  watchedOn_ = false;
  watchedSynced_ = false;
  held_ = Held{};
  OpenSet();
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
    if (pidFd < 0) look = NowMs() + 100;
    Turn(look, Sources::kLine, pidFd);
    if (TerminateReceived() || HangupReceived()) {
      EndChild(pid, pidFd, ownGroup);
      break;
    }
    if ((childReady_ || pidFd < 0) && ReapBy(pid, pidFd, NowMs(), clock_)) break;
    if (eachTurn) eachTurn();
  }
  // Out of the kernel's set before its number can be another file's.
  Want(child_, kChild, -1, EPOLLIN);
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
  if (ReapBy(pid, pidFd, NowMs() + kChildGraceMs, clock_)) return;
  signal(SIGKILL);
  ReapBy(pid, pidFd, INT64_MAX, clock_);
}

}  // namespace platform
