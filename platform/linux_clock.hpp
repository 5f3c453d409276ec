// The clock on Linux: local time of day, the monotonic clock, sleeps to absolute deadlines, and
// the one poll(2) that every wait of the door blocks in.
#pragma once

#include <vector>

#include "platform/clock.hpp"

namespace platform {

class Console;
class Display;
class LinuxKeyboard;

class LinuxClock final : public Clock {
 public:
  // The display shows the console before every sleep and wait (so a tune's bar moves while it
  // plays); either may be null.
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

  TimeOfDay Now() override;
  int64_t MonotonicMs() override;
  // Restarts after signals: a delay always lasts until its deadline.
  void SleepUntil(int64_t deadlineMs) override;
  // Until a local key, a wake-up (NotifyInput, a signal), input on a watched descriptor, the
  // deadline, or the moment a pending ESC becomes a key, whichever is first.
  void WaitForInput(std::optional<int64_t> deadlineMs) override;
  // The wake-ups alone (the line's receiver, signals): neither the terminal nor the watched
  // descriptors, whose input waits for later.
  void WaitForLine(int64_t deadlineMs) override;

 private:
  void ShowScreen();
  void Wait(std::optional<int64_t> deadlineMs, bool localInput);

  Display* display_;
  Console* console_;
  LinuxKeyboard* keyboard_ = nullptr;
  std::vector<int> watched_;
};

}  // namespace platform
