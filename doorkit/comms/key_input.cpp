// Key waits: local keys first, then the caller's line, with the watchdog blocking until the next
// moment at which an idle period or the time limit can change.
#include "doorkit/comms/key_input.hpp"

#include <algorithm>

#include "doorkit/comms/caller_input_filter.hpp"
#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/hot_keys.hpp"
#include "doorkit/comms/prompt_waits.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/end_of_run.hpp"
#include "doorkit/session/number_text.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "doorkit/text.hpp"
#include "platform/services/services.hpp"

namespace doorkit {

namespace {

constexpr std::string_view kCarrierLost = "Loss of Carrier Detected!  Returning to BBS!";
constexpr std::string_view kKeyboardExpired = "Keyboard input time has expired!";
constexpr std::string_view kTimeExpired = "Sorry, your time has expired!";
constexpr int kIdlePeriodSeconds = 60;
constexpr int kIdlePeriodsAllowed = 3;
constexpr uint8_t kEsc = 0x1B;
// A cursor-position report is a dozen bytes; what still comes after this long is not part of it.
constexpr int64_t kAnswerDrainMs = 2000;
// What the caller sent before the ANSI query is dropped, up to this much or this long.
constexpr size_t kStaleDrainBytes = 4096;
constexpr int64_t kStaleDrainMs = 250;

void ShowLocalScreen() {
  auto& p = platform::Current();
  if (p.display) p.display->Flush(*p.console);
}

[[noreturn]] void EndCall(std::string_view message, bool pause, RunEndCause cause) {
  DoorGotoXY(1, 23);
  DoorSetColour(14, 0);
  DoorPrintLine("");
  DoorPrintLine(message);
  if (pause) {
    ShowLocalScreen();
    platform::Current().loop->Delay(1000);
  }
  EndRun(0, cause);
}

// The session clock's second at a reading of it.
int64_t SecondOf(int64_t sessionMs) {
  return sessionMs / 1000 - (sessionMs % 1000 < 0);
}

// The tick count as Clock::Ticks counts it, before it is cut to 16 bits.
int64_t FullTicks(int64_t ms) {
  return ms * 182 / 10000;
}
int64_t MsAtFullTick(int64_t tick) {
  return (tick * 10000 + 181) / 182;
}

}  // namespace

void DoorWaitForInput(std::optional<int64_t> deadlineMs) {
  // The loop shows the local screen and writes the caller's output before it blocks.
  platform::Current().loop->WaitForInput(deadlineMs);
}

namespace {

// The minute of the call that a session-clock reading falls in: the minutes used then and when
// the next minute begins. Every key wait asks, and the answer holds for a whole minute; it is a
// function of the reading alone, so whatever it was last asked for may be answered again.
struct CallMinute {
  int64_t fromMs = 0;
  int64_t toMs = 0;
  int16_t used = 0;
};

// What every watchdog looks at, in one cache line: the innermost one, and the minute last asked
// for.
struct alignas(32) Watchdogs {
  WaitWatchdog* innermost = nullptr;
  CallMinute minute;
};
Watchdogs gWatchdogs;

[[gnu::noinline]] const CallMinute& NewMinuteAt(int64_t sessionMs) {
  CallMinute& minute = gWatchdogs.minute;
  minute.toMs = NextMinuteChangeAt(sessionMs);
  minute.fromMs = minute.toMs - 60'000;
  minute.used = MinutesUsedAt(sessionMs);
  return minute;
}

const CallMinute& MinuteAt(int64_t sessionMs) {
  const CallMinute& minute = gWatchdogs.minute;
  if (sessionMs >= minute.fromMs && sessionMs < minute.toMs) [[likely]]
    return minute;
  return NewMinuteAt(sessionMs);
}

int16_t MinutesLeftIn(const CallMinute& minute) {
  return static_cast<int16_t>(Session().timeLimit - minute.used);
}
}  // namespace

inline void WaitWatchdog::PlanNextChange(int64_t nextMinuteMs) {
  // Nothing can change before the idle period ends or the minutes used go up.
  plannedLimit_ = Session().timeLimit;
  nextChangeMs_ =
      MonotonicAtSessionClock(std::min((idleStart_ + kIdlePeriodSeconds + 1) * 1000, nextMinuteMs));
}

// Every key wait makes one: inline where it is made (in this file alone).
inline WaitWatchdog::WaitWatchdog(Count count)
    : outer_(gWatchdogs.innermost), goesOn_(count == Count::kGoOn && outer_ != nullptr) {
  // One reading of the clock starts the idle period and tells the status line its minutes.
  startMs_ = platform::Current().clock->MonotonicMs();
  const int64_t sessionMs = SessionClockAt(startMs_);
  idleStart_ = SecondOf(sessionMs);
  if (goesOn_) [[unlikely]] {
    idleStart_ = outer_->idleStart_;
    idlePeriods_ = outer_->idlePeriods_;
  }
  gWatchdogs.innermost = this;
  const CallMinute& minute = MinuteAt(sessionMs);
  RefreshStatusLine(minute.used);
  // A new idle period with time left: the first check would only find when the next change is
  // due, and a wait for every key starts here.
  if (!goesOn_ && MinutesLeftIn(minute) >= 1) [[likely]]
    PlanNextChange(minute.toMs);
}

inline WaitWatchdog::~WaitWatchdog() {
  gWatchdogs.innermost = outer_;
  if (goesOn_) [[unlikely]] {
    outer_->idleStart_ = idleStart_;
    outer_->idlePeriods_ = idlePeriods_;
    outer_->nextChangeMs_ = INT64_MIN;
  }
}

void WaitWatchdog::Check() {
  Check(platform::Current().clock->MonotonicMs());
}

inline void WaitWatchdog::Check(int64_t nowMs) {
  EndRunIfAsked(LocalMode());
  // The sysop may have given or taken time since the last look.
  if (nowMs < nextChangeMs_ && Session().timeLimit == plannedLimit_) [[likely]]
    return;
  CheckTime(nowMs);
}

void WaitWatchdog::CheckTime(int64_t nowMs) {
  const int64_t sessionMs = SessionClockAt(nowMs);
  const int64_t now = SecondOf(sessionMs);
  if (now - idleStart_ > kIdlePeriodSeconds) {
    DrawStatusLine(false);
    idleStart_ = now;
    if (++idlePeriods_ == kIdlePeriodsAllowed) EndCall(kKeyboardExpired, true, RunEndCause::kIdle);
  }
  const CallMinute& minute = MinuteAt(sessionMs);
  if (MinutesLeftIn(minute) < 1) EndCall(kTimeExpired, true, RunEndCause::kTimeUsedUp);
  PlanNextChange(minute.toMs);
}

inline void WaitWatchdog::CheckLine() {
  // The caller is told the same either way; the log says which it was.
  if (!LocalMode() && !CarrierPresent()) EndCall(kCarrierLost, false, LineGoneCause());
}

void DoorAnimateUntilKey(int steps, uint16_t stepMs, const std::function<void(int)>& drawStep) {
  platform::EventLoop* loop = platform::Current().loop;
  platform::Keyboard* keyboard = platform::Current().keyboard;
  WaitWatchdog watchdog;
  // Frames are due on the first one's schedule: a slow turn delays a frame, never the ones after.
  int64_t due = loop->MonotonicMs();
  int64_t now = due;
  // One look at the clock a turn serves the watchdog and the frame's schedule.
  auto look = [&] {
    now = loop->MonotonicMs();
    watchdog.Check(now);
    WaitWatchdog::CheckLine();
  };
  bool waited = false;  // since the frame before this one was drawn
  do {
    for (int step = 0; step < steps; ++step) {
      drawStep(step);
      due += stepMs;
      // A frame is drawn once the look that ended the last one's wait found nothing to act on;
      // one drawn with no wait since the last (the first, or one that catches up on a late
      // schedule) has a look of its own.
      if (!waited) [[unlikely]] {
        look();
      }
      waited = false;
      while (now < due) {
        // Every source is watched (an attaching console is served at once, and the turn's quiet
        // spares the next frame a look at the consoles), but a key waits for the end of the
        // cycle: once one is there, only the line and the signals end a turn, or it would spin.
        const int64_t until = std::min(due, watchdog.NextChangeMs());
        if (keyboard->KeyPressed()) {
          loop->WaitForLine(until);
        } else {
          loop->WaitForInput(until);
        }
        look();
        waited = true;
      }
    }
  } while (!DoorKeyWaiting());
}

void DoorLineDelay(uint16_t ms) {
  platform::EventLoop* loop = platform::Current().loop;
  const int64_t end = loop->MonotonicMs() + ms;
  for (;;) {
    EndRunIfAsked(LocalMode());
    WaitWatchdog::CheckLine();
    const int64_t now = loop->MonotonicMs();
    if (now >= end) return;
    // The line's wait overshoots its deadline a little, and the notes would drift by that much
    // each; its last millisecond is a sleep to the absolute deadline.
    if (end - now > 1) {
      loop->WaitForLineQueueingKeys(end - 1);
      ShowHeldHotKeys();
    } else {
      loop->SleepUntil(end);
    }
  }
}

uint8_t DoorGetKey() {
  auto* keyboard = platform::Current().keyboard;
  auto* clock = platform::Current().clock;
  for (;;) {
    WaitWatchdog watchdog;
    WaitWatchdog::CheckLine();
    // The first look goes by the watchdog's own reading of the clock, taken just now.
    int64_t nowMs = watchdog.StartMs();
    for (;;) {
      watchdog.Check(nowMs);
      // A chat or a shell asked for while a write waited starts here.
      ServeDeferredHotKeys();
      if (keyboard->KeyPressed()) break;
      if (!LocalMode() && RxReady()) return static_cast<uint8_t>(RxGet());
      // A line that goes while the caller sits at a prompt ends the call as soon as it shows:
      // waiting out the idle limit would keep the BBS's node busy for nobody.
      WaitWatchdog::CheckLine();
      DoorWaitForInput(watchdog.NextChangeMs());
      nowMs = clock->MonotonicMs();
    }
    uint8_t k = SysopKey();
    if (k != 0) return k;
  }
}

void DoorWaitForLineRoom(const std::function<bool()>& done) {
  // The sysop's keys act here only where they leave the caller's screen and the call's flow as
  // they are; a chat or a shell waits for the next key wait.
  WriteWait writing;
  WaitWatchdog watchdog(WaitWatchdog::Count::kGoOn);
  while (!done()) {
    watchdog.Check();
    DoorServeLocalKeys();
    if (done()) return;
    DoorWaitForInput(watchdog.NextChangeMs());
  }
}

bool DoorKeyWaiting() {
  // A dropped line, a local caller's terminal gone or a request to stop counts as waiting input,
  // so that a prompt animating between looks for a key hands over to DoorGetKey, which ends the
  // call.
  if (RunEndAsked(LocalMode())) return true;
  if (!LocalMode() && (RxReady() || !CarrierPresent())) return true;
  return platform::Current().keyboard->KeyPressed();
}

int16_t DoorReadNumber() {
  Text text;
  // Text alone is echoed: no control byte or escape sequence of a caller's reaches a screen.
  CallerInputFilter filter(InputField::kNumber);
  for (;;) {
    std::optional<uint8_t> key = filter.Take(DoorGetKey(), SessionClockMs);
    if (!key) continue;
    uint8_t k = *key;
    if (k == '\r') break;
    if (k == '\b') {
      if (!text.empty()) {
        text.pop_back();
        DoorPrint("\b");
      }
      continue;
    }
    // A text holds 255 characters; keys beyond are not echoed, so screen and text agree.
    if (text.size() >= 255) continue;
    text += static_cast<char>(k);
    DoorPrint(std::string_view(&text.back(), 1));
  }
  DoorPrintLine("");
  return NumberTextToInt16(text);
}

int RemoteReadTimed(uint16_t seconds) {
  auto* clock = platform::Current().clock;
  // One second counts as 18 changes of the tick count.
  int64_t ticksLeft = 18 * int64_t{seconds};
  uint16_t lastTick = clock->Ticks();
  for (;;) {
    EndRunIfAsked(LocalMode());
    if (!CarrierPresent()) EndRun(0, LineGoneCause());
    if (RxReady()) return RxGet();
    uint16_t tick = clock->Ticks();
    if (tick != lastTick) {
      ticksLeft -= static_cast<uint16_t>(tick - lastTick);
      lastTick = tick;
      if (ticksLeft <= 0) return -1;
    }
    int64_t nowMs = clock->MonotonicMs();
    int64_t wakeAt = std::max(MsAtFullTick(FullTicks(nowMs) + ticksLeft), nowMs + 1);
    // The line alone: a sysop's key pending meanwhile waits for after this read, and would
    // otherwise end every wait at once.
    platform::Current().loop->WaitForLine(wakeAt);
  }
}

bool DetectAnsi() {
  if (LocalMode()) return true;
  // Stale bytes before the query go; a caller who keeps sending cannot hold the query back.
  auto* clock = platform::Current().clock;
  const int64_t staleEnd = clock->MonotonicMs() + kStaleDrainMs;
  for (size_t drained = 0; drained < kStaleDrainBytes && clock->MonotonicMs() < staleEnd &&
                           CarrierPresent() && RxReady();
       ++drained) {
    RxGet();
  }
  Text query = "\x1b[6n";
  for (int i = 0; i < 4; ++i) query += "\b \b";
  DoorPrint(query);
  int first = RemoteReadTimed(Session().baudRate < 2400 ? 6 : 3);
  if (first != kEsc) return false;
  // The rest of the answer, until a second passes without a byte; a caller who keeps sending
  // cannot hold the door here past the drain's own deadline.
  const int64_t drainEnd = clock->MonotonicMs() + kAnswerDrainMs;
  while (CarrierPresent() && clock->MonotonicMs() < drainEnd && RemoteReadTimed(1) != -1) {
  }
  return true;
}

}  // namespace doorkit
