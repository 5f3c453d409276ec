// Every wait for a key, and the watchdog that runs while the door waits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace doorkit {

// One key from the sysop's keyboard or the caller; serves hot keys and ends the call on carrier
// loss, an idle keyboard or expired time.
uint8_t DoorGetKey();
bool DoorKeyWaiting();
// A number typed and ended by Enter; text that is not a number gives 0.
int16_t DoorReadNumber();
// The next received byte, or -1 when the seconds run out.
int RemoteReadTimed(uint16_t seconds);
bool DetectAnsi();

// Shows the local screen and blocks until a key or a received byte may be waiting, or until the
// monotonic deadline; for loops of their own that poll for either side's input.
void DoorWaitForInput(std::optional<int64_t> deadlineMs);

// Waits until done() for the caller's line to take the output gathered for it, as a key wait
// would: the sysop's waiting keys are served (ordinary ones dropped; a chat or a shell is kept
// for the next key wait), SIGTERM ends the run, and the idle and time limits end the call with
// their messages.
void DoorWaitForLineRoom(const std::function<bool()>& done);

// The watchdog of one wait, as DoorGetKey runs it: idle periods of 60 seconds (the status line
// redrawn after each, the call ended after the third), the time limit, SIGTERM and the carrier.
// A prompt that waits in a loop of its own (an animation) runs one for the whole wait, so a
// caller who walks away is ended there with the same messages at the same moments.
class WaitWatchdog {
 public:
  // Starts the first idle period and redraws the status line. A wait that is no wait for a key
  // (a write waiting for room) goes on instead with the count of the wait it interrupts, and
  // hands it back at its end: the idle limit counts from the caller's last key.
  enum class Count { kNew, kGoOn };
  explicit WaitWatchdog(Count count = Count::kNew);
  ~WaitWatchdog();
  WaitWatchdog(const WaitWatchdog&) = delete;
  WaitWatchdog& operator=(const WaitWatchdog&) = delete;
  // Ends the call when SIGTERM asks, the third idle period is over or the time is used up.
  void Check();
  // The same at a monotonic reading the caller has just taken.
  void Check(int64_t nowMs);
  // Ends the call with the carrier message when a remote caller's line is gone.
  static void CheckLine();
  // The monotonic reading the watchdog started at.
  int64_t StartMs() const { return startMs_; }
  // The monotonic moment before which Check can change nothing.
  int64_t NextChangeMs() const { return nextChangeMs_; }

 private:
  // From the session-clock moment at which the minutes used next go up.
  void PlanNextChange(int64_t nextMinuteMs);
  // Check's look at the clock once the planned moment has come or the limit changed; out of
  // line, as most turns end before it.
  [[gnu::noinline]] void CheckTime(int64_t nowMs);

  int64_t startMs_;
  int64_t idleStart_;  // the session clock's second
  int idlePeriods_ = 0;
  // Until this moment, and while the time limit stays, a turn's check only looks at the
  // signals: the clock cannot have changed anything yet.
  int64_t nextChangeMs_ = INT64_MIN;  // the first check looks at everything
  int16_t plannedLimit_ = 0;
  WaitWatchdog* outer_;
  bool goesOn_;
};

// Draws drawStep(0) .. drawStep(steps - 1), one every stepMs on a fixed schedule, cycle after
// cycle, until a key is waiting at the end of a cycle (keys are looked at between cycles only),
// with the watchdog of a key wait. Between frames the door sleeps in the loop on the caller's
// line and the signals, so a hang-up, an XOFF or SIGTERM is served the moment it arrives.
void DoorAnimateUntilKey(int steps, uint16_t stepMs, const std::function<void(int)>& drawStep);

// A delay that nothing the caller types shortens (a tune's note), but that ends the call at once
// when the line goes (the carrier message) or SIGTERM asks. Keys are left for later: the sysop's
// are read into the keyboard's queue, where a hot key shows at once that it was taken.
void DoorLineDelay(uint16_t ms);

}  // namespace doorkit
