// The clock on Linux: local time of day, the monotonic clock, sleeps to absolute deadlines, and
// the one poll(2) that every wait of the door blocks in.
#pragma once

#include <poll.h>

#include <vector>

#include "platform/clock.hpp"

namespace platform {

class Console;
class Display;
class LinuxKeyboard;

class LinuxClock final : public Clock {
 public:
  // The display shows the console before every sleep and wait (so a tune's bar moves while it
  // plays), and the caller's gathered output goes out there too; either may be null.
  LinuxClock(Display* display, Console* console) : display_(display), console_(console) {}

  // The keyboard whose terminal the wait watches and whose pending ESC bounds it; may be null.
  void SetKeyboard(LinuxKeyboard* keyboard) { keyboard_ = keyboard; }
  // The display shown before every wait, when another (one that also feeds attached consoles)
  // takes the place of the one given at construction.
  void SetDisplay(Display* display) { display_ = display; }
  // Further descriptors whose input ends a wait (a socket, ...). Their owner unwatches them once
  // they have hung up, or every wait would end at once.
  void WatchFd(int fd);
  void UnwatchFd(int fd);
  // True when the last wait's poll found nothing on the watched descriptors and no sleep or wait
  // has begun since: their owner need not look at them again before the next one.
  bool WatchedQuiet() const { return watchedQuiet_; }

  TimeOfDay Now() override;
  int64_t MonotonicMs() override;
  // Restarts after signals: a delay always lasts until its deadline.
  void SleepUntil(int64_t deadlineMs) override;
  // Until a local key, a wake-up (NotifyInput, a signal), input on a watched descriptor or the
  // caller's line (or room there while output waits), the deadline, the line's own deadline, or
  // the moment a pending ESC becomes a key, whichever is first.
  void WaitForInput(std::optional<int64_t> deadlineMs) override;
  // The caller's line and the wake-ups (signals) alone: neither the terminal nor the watched
  // descriptors, whose input waits for later.
  void WaitForLine(int64_t deadlineMs) override;

 private:
  void ShowScreen();
  // A sleep or wait begins: nothing is known of the descriptors until its poll.
  void ForgetQuiet();
  void Wait(std::optional<int64_t> deadlineMs, bool localInput);

  Display* display_;
  Console* console_;
  LinuxKeyboard* keyboard_ = nullptr;
  std::vector<int> watched_;
  std::vector<pollfd> fds_;  // kept, so a wait allocates nothing
  bool watchedQuiet_ = false;
};

}  // namespace platform
