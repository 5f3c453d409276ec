// Time of day, the monotonic clock with its 18.2 Hz tick count, delays, and the one blocking wait
// for input that every key wait in the door is built on.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct TimeOfDay {
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t hundredth = 0;
};

// The caller's line in the door's one wait, as the serial driver describes it while its port is
// open: the output it has gathered goes out before every sleep and wait, the poll watches the
// line's descriptors, and what the poll reports is handed back so that the bytes the kernel holds
// are taken at once (a readable line never makes a wait spin).
class LineWaiter {
 public:
  struct Watch {
    int inFd = -1;       // -1: nothing to watch; a hang-up there is always watched
    bool input = false;  // the ring has room for what the kernel holds
    int outFd = -1;
    bool room = false;                  // output waits for the line to take it
    std::optional<int64_t> deadlineMs;  // a limit of the line's own (a budget running out)
  };
  virtual ~LineWaiter() = default;
  // Writes what the line takes now of the gathered output, never waiting.
  virtual void BeforeWait() = 0;
  virtual Watch WatchNow() = 0;
  // What the poll reported on inFd, as the line device reads it (poll(2)'s revents).
  virtual void Polled(short inRevents) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day.
  virtual TimeOfDay Now() = 0;
  // Milliseconds on the monotonic clock since some fixed point.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps until the monotonic clock reaches the deadline; returns at once when it has passed.
  virtual void SleepUntil(int64_t deadlineMs) = 0;
  // Blocks until a local key or a byte from the caller's line may be waiting, or until the
  // deadline (no deadline: until input). May return early; callers test and wait again.
  virtual void WaitForInput(std::optional<int64_t> deadlineMs) = 0;
  // Blocks until a byte from the caller's line may be waiting, the line goes, a signal comes, or
  // the deadline; local keys do not end it, so a wait that leaves them for later never spins on
  // them. May return early. A clock that cannot watch the line sleeps to the deadline.
  virtual void WaitForLine(int64_t deadlineMs) { SleepUntil(deadlineMs); }

  // The line that every sleep and wait serves; null for none.
  void SetLineWaiter(LineWaiter* waiter) { lineWaiter_ = waiter; }
  LineWaiter* GetLineWaiter() const { return lineWaiter_; }

  // The PC's 16-bit tick count at about 18.2 Hz, derived from the monotonic clock.
  uint16_t Ticks() { return static_cast<uint16_t>(MonotonicMs() * 182 / 10000); }
  // Delay in ms, to an absolute deadline so that repeated delays do not drift.
  void Delay(uint16_t ms) {
    if (ms != 0) SleepUntil(MonotonicMs() + ms);
  }

 protected:
  void FlushLine() {
    if (lineWaiter_ != nullptr) lineWaiter_->BeforeWait();
  }

 private:
  LineWaiter* lineWaiter_ = nullptr;
};

}  // namespace platform
