// The Linux clock: localtime_r, CLOCK_MONOTONIC, clock_nanosleep to absolute deadlines, poll(2).
#include "platform/linux_clock.hpp"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/console.hpp"
#include "platform/display.hpp"
#include "platform/linux_keyboard.hpp"
#include "platform/wakeup.hpp"

namespace platform {

namespace {

timespec ToTimespec(int64_t ms) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000);
  ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
  return ts;
}

}  // namespace

void LinuxClock::WatchFd(int fd) {
  if (fd >= 0 && std::find(watched_.begin(), watched_.end(), fd) == watched_.end()) {
    watched_.push_back(fd);
  }
}

void LinuxClock::UnwatchFd(int fd) {
  std::erase(watched_, fd);
}

TimeOfDay LinuxClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return TimeOfDay{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
                   static_cast<uint16_t>(std::min(local.tm_sec, 59)),  // no leap second on a PC
                   static_cast<uint16_t>(ts.tv_nsec / 10000000)};
}

int64_t LinuxClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void LinuxClock::ShowScreen() {
  // The caller's output first: the echo of a key reaches the caller one write sooner.
  FlushLine();
  if (display_ != nullptr && console_ != nullptr) display_->Flush(*console_);
}

void LinuxClock::ForgetQuiet() {
  watchedQuiet_ = false;
  if (keyboard_ != nullptr) keyboard_->SetQuiet(false);
}

void LinuxClock::SleepUntil(int64_t deadlineMs) {
  ForgetQuiet();
  ShowScreen();
  timespec deadline = ToTimespec(deadlineMs);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void LinuxClock::WaitForInput(std::optional<int64_t> deadlineMs) {
  Wait(deadlineMs, true);
}

void LinuxClock::WaitForLine(int64_t deadlineMs) {
  Wait(deadlineMs, false);
}

void LinuxClock::Wait(std::optional<int64_t> deadlineMs, bool localInput) {
  ShowScreen();  // its look at the attached consoles is left to the poll that follows
  ForgetQuiet();
  std::optional<int64_t> until = deadlineMs;
  auto earliest = [&until](int64_t at) { until = until ? std::min(*until, at) : at; };
  int keyFd = -1;
  if (keyboard_ != nullptr && localInput) {
    if (keyboard_->HasQueuedKey()) return;
    if (auto esc = keyboard_->PendingDeadline()) earliest(*esc);
    keyFd = keyboard_->PollFd();
  }
  LineWaiter* line = GetLineWaiter();
  LineWaiter::Watch watch;
  if (line != nullptr) {
    watch = line->WatchNow();
    if (watch.deadlineMs) earliest(*watch.deadlineMs);
  }
  int timeout = -1;
  if (until) {
    int64_t left = *until - MonotonicMs();
    timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
  }
  fds_.clear();
  fds_.push_back({InputWakeFd(), POLLIN, 0});
  const std::size_t keyAt = fds_.size();
  if (keyFd >= 0) fds_.push_back({keyFd, POLLIN, 0});
  const std::size_t lineAt = fds_.size();
  if (watch.inFd >= 0) {
    fds_.push_back({watch.inFd, static_cast<short>((watch.input ? POLLIN : 0) | POLLRDHUP), 0});
  }
  if (watch.room && watch.outFd >= 0) {
    if (watch.outFd == watch.inFd) {
      fds_[lineAt].events = static_cast<short>(fds_[lineAt].events | POLLOUT);
    } else {
      fds_.push_back({watch.outFd, POLLOUT, 0});
    }
  }
  // Without local input the terminal and the attached consoles wait for later.
  const std::size_t watchedAt = fds_.size();
  if (localInput) {
    for (int fd : watched_) fds_.push_back({fd, POLLIN, 0});
  }
  int r = poll(fds_.data(), fds_.size(), timeout);
  if (r < 0) return;  // a signal: the caller looks at what changed
  if (localInput) {
    if (keyFd >= 0) keyboard_->SetQuiet(fds_[keyAt].revents == 0);
    watchedQuiet_ = std::all_of(fds_.begin() + static_cast<std::ptrdiff_t>(watchedAt), fds_.end(),
                                [](const pollfd& p) { return p.revents == 0; });
  }
  if (r == 0) return;  // the deadline
  if (fds_[0].revents & POLLIN) DrainInputWake();
  // A hung-up terminal stays readable; the keyboard reads the end and stops watching it.
  if (keyFd >= 0 && (fds_[keyAt].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    keyboard_->KeyPressed();
  }
  // Room for output needs nothing here: the next look writes.
  if (watch.inFd >= 0 && (fds_[lineAt].revents & ~POLLOUT) != 0) line->Polled(fds_[lineAt].revents);
  // A watched descriptor that was closed would end every wait at once.
  for (std::size_t i = watchedAt; i < fds_.size(); ++i) {
    if (fds_[i].revents & POLLNVAL) UnwatchFd(fds_[i].fd);
  }
}

}  // namespace platform
