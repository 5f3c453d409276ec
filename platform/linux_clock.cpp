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
  if (display_ != nullptr && console_ != nullptr) display_->Flush(*console_);
}

void LinuxClock::SleepUntil(int64_t deadlineMs) {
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
  ShowScreen();
  std::optional<int64_t> until = deadlineMs;
  int keyFd = -1;
  if (keyboard_ != nullptr && localInput) {
    if (keyboard_->HasQueuedKey()) return;
    if (auto esc = keyboard_->PendingDeadline()) until = until ? std::min(*until, *esc) : *esc;
    keyFd = keyboard_->PollFd();
  }
  int timeout = -1;
  if (until) {
    int64_t left = *until - MonotonicMs();
    timeout = static_cast<int>(std::clamp<int64_t>(left, 0, 24 * 3600 * 1000));
  }
  std::vector<pollfd> fds;
  fds.reserve(2 + watched_.size());
  int wakeFd = InputWakeFd();
  fds.push_back({wakeFd, POLLIN, 0});
  if (keyFd >= 0) fds.push_back({keyFd, POLLIN, 0});
  const std::size_t watchedCount = localInput ? watched_.size() : 0;
  for (std::size_t i = 0; i < watchedCount; ++i) fds.push_back({watched_[i], POLLIN, 0});
  int r = poll(fds.data(), fds.size(), timeout);
  if (r <= 0) return;  // the deadline, or a signal: the caller looks at what changed
  if (fds[0].revents & POLLIN) DrainInputWake();
  // A hung-up terminal stays readable; the keyboard reads the end and stops watching it.
  if (keyFd >= 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) keyboard_->KeyPressed();
  // A watched descriptor that was closed would end every wait at once.
  for (std::size_t i = fds.size() - watchedCount; i < fds.size(); ++i) {
    if (fds[i].revents & POLLNVAL) UnwatchFd(fds[i].fd);
  }
}

}  // namespace platform
