// The door's one wait loop: every wait, delay and note blocks in it, and every source that can
// change what the door does next (the caller's line, the sysop's keys, signals, a child) is
// watched there on every turn.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace platform {

// The caller's line in the loop, as the serial driver describes it while its port is open: the
// output it has gathered goes out at the start of every turn, the wait watches the line's
// descriptors, and what the wait reports is handed back so that the bytes the kernel holds are
// taken at once (a readable line never makes a wait spin).
class LineWaiter {
 public:
  struct Watch {
    int inFd = -1;       // -1: nothing to watch; a hang-up there is always watched
    bool input = false;  // the ring has room for what the kernel holds
    int outFd = -1;
    bool room = false;                  // output waits for the line to take it
    std::optional<int64_t> deadlineMs;  // a limit of the line's own (a budget running out)
    // Bytes the door has not taken yet wait beside the line (the turn's budget was used up), or
    // the turn's own flush already gave a wait for room what it waited for: the turn looks at
    // every other source and does not block.
    bool ready = false;
  };
  virtual ~LineWaiter() = default;
  // A turn begins: writes what the line takes now of the gathered output, never waiting, and
  // gives the line its budget for the turn.
  virtual void BeforeWait() = 0;
  virtual Watch WatchNow() = 0;
  // What the wait reported on inFd, as the line device reads it (in poll(2)'s revents).
  virtual void Polled(short inRevents) = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Milliseconds on the monotonic clock, as the run's clock gives them.
  virtual int64_t MonotonicMs() = 0;
  // Shows both screens' gathered output, then sleeps until the monotonic deadline; returns at
  // once when it has passed.
  virtual void SleepUntil(int64_t deadlineMs) = 0;
  // One turn: blocks until a local key or a byte from the caller's line may be waiting, or until
  // the deadline (no deadline: until input). May return early; callers test and wait again.
  virtual void WaitForInput(std::optional<int64_t> deadlineMs) = 0;
  // A turn that serves the caller's line and the signals alone: local keys do not end it, so a
  // wait that leaves them for later never spins on them. May return early.
  virtual void WaitForLine(int64_t deadlineMs) = 0;
  // The same turn, but the sysop's keys (the terminal, the attached consoles) are read into the
  // keyboard's queue meanwhile, where they wait for later, as a PC's keyboard buffer kept them: a
  // key that arrives may end the turn, keys queued do not, so a wait that acts on none of them
  // can still show at once what one will do (Keyboard::ExtendedKeyWaiting). A loop that cannot
  // read them early leaves them where they are.
  virtual void WaitForLineQueueingKeys(int64_t deadlineMs) { WaitForLine(deadlineMs); }
  // Runs a program as the sysop's foreground job and waits for it in the loop: the line and the
  // signals are watched meanwhile, and eachTurn runs after every turn (a hang-up shows there). A
  // SIGTERM or SIGHUP ends the program: SIGHUP to its process group, SIGKILL after a short
  // grace. False when it could not be started.
  virtual bool RunChild(const std::string& path, const std::function<void()>& eachTurn) = 0;

  // The line that every turn serves; null for none. Its owner unsets it before closing the
  // line's descriptors.
  void SetLineWaiter(LineWaiter* waiter) {
    lineWaiter_ = waiter;
    LineWaiterChanged();
  }
  LineWaiter* GetLineWaiter() const { return lineWaiter_; }

  // Delay in ms, to an absolute deadline so that repeated delays do not drift.
  void Delay(uint16_t ms) {
    if (ms != 0) SleepUntil(MonotonicMs() + ms);
  }

  // A timer (an animation's next frame, ...): once the monotonic clock reaches atMs, the first
  // turn or sleep that ends after it runs the action, once. No turn blocks past the earliest
  // timer. The id cancels it; an action may add timers of its own.
  using TimerId = uint64_t;
  TimerId AddTimer(int64_t atMs, std::function<void()> action);
  void CancelTimer(TimerId id);

 protected:
  // A loop that keeps the line's descriptors between turns lets go of them here.
  virtual void LineWaiterChanged() {}
  void FlushLine() {
    if (lineWaiter_ != nullptr) lineWaiter_->BeforeWait();
  }
  // Most turns have no timer: they neither look for one nor read the clock for them.
  bool HasTimers() const { return !timers_.empty(); }
  std::optional<int64_t> NextTimerMs() const;
  void RunDueTimers(int64_t nowMs);

 private:
  struct Timer {
    TimerId id;
    std::function<void()> action;
  };
  LineWaiter* lineWaiter_ = nullptr;
  std::multimap<int64_t, Timer> timers_;
  TimerId lastTimer_ = 0;
};

}  // namespace platform
