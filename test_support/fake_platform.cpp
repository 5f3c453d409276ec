// The fake platform's clock, keys and events.
#include "test_support/fake_platform.hpp"

#include <algorithm>
#include <deque>

namespace test_support {

// Simulates time for the door: the clock moves when a sleep or wait jumps it to the next scripted
// key, event, timer or deadline, instead of blocking. Keys become readable and events run once the
// clock reaches their times, and the waits run whatever is due after moving it. An input wait that
// nothing can end throws FakeHang. The speaker reads the same clock through a lambda that holds
// this object's address, so its records carry simulated times.
FakePlatform::FakePlatform() : speaker([this] { return nowMs_; }) {}

platform::Services FakePlatform::Services() {
  platform::Services s;
  s.console = &console;
  s.keyboard = this;
  s.clock = this;
  s.loop = this;
  s.speaker = &speaker;
  s.system = this;
  s.display = &display;
  return s;
}

void FakePlatform::SetTimeOfDay(int hour, int minute, int second) {
  startSecondOfDay_ = hour * 3600 + minute * 60 + second;
  // Cancels the time already elapsed and any earlier step: at 5000 ms the offset becomes -5, so
  // Now() gives exactly the time set here.
  wallOffsetS_ = -nowMs_ / 1000;
}

platform::TimeOfDay FakePlatform::Now() {
  int64_t ms = static_cast<int64_t>(startSecondOfDay_) * 1000 + wallOffsetS_ * 1000 + nowMs_;
  int64_t day = 86400LL * 1000;
  // The second modulo brings a negative time back into the day: -1000 ms becomes 86399000, which
  // is 23:59:59.
  ms = ((ms % day) + day) % day;
  platform::TimeOfDay t;
  t.hour = static_cast<uint16_t>(ms / 3600000);
  t.minute = static_cast<uint16_t>(ms / 60000 % 60);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.hundredth = static_cast<uint16_t>(ms / 10 % 100);
  return t;
}

void FakePlatform::RunDueEvents() {
  while (!events_.empty() && events_.begin()->first <= nowMs_) {
    // The event leaves the map before it runs, so an action that schedules more events or sleeps
    // cannot run it twice.
    auto action = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    action();
  }
  RunDueTimers(nowMs_);
}

std::optional<int64_t> FakePlatform::NextEventTime() const {
  std::optional<int64_t> next = NextTimerMs();
  // A timer still due now would not move the clock, and as a wake time it could keep SleepUntil
  // looping.
  if (next && *next <= nowMs_) next.reset();
  for (const Key& k : keys_) {
    if (k.atMs > nowMs_ && (!next || k.atMs < *next)) next = k.atMs;
  }
  if (!events_.empty() && (!next || events_.begin()->first < *next)) next = events_.begin()->first;
  return next;
}

void FakePlatform::SleepUntil(int64_t deadlineMs) {
  FlushLine();
  if (deadlineMs > nowMs_) idleReturns_ = 0;
  while (nowMs_ < deadlineMs) {
    auto next = NextEventTime();
    // An event can be scheduled in the past: with the clock at 80 and an event at 50, max keeps
    // the clock at 80 and the event runs now.
    nowMs_ = next && *next < deadlineMs ? std::max(*next, nowMs_) : deadlineMs;
    RunDueEvents();
  }
  RunDueEvents();
}

void FakePlatform::WaitForInput(std::optional<int64_t> deadlineMs) {
  FlushLine();
  if (platform::LineWaiter* line = GetLineWaiter()) {
    auto watch = line->WatchNow();
    if (watch.ready) {
      RunDueEvents();
      return;
    }
    // The line's deadline wins when it is earlier, or when the caller gave none.
    if (watch.deadlineMs && (!deadlineMs || *watch.deadlineMs < *deadlineMs)) {
      deadlineMs = watch.deadlineMs;
    }
  }
  RunDueEvents();
  if (KeyPressed()) {
    // The clock stands still here, so the count grows until ReadKey or a forward move of time
    // clears it; return 100001 in a row throws.
    if (++idleReturns_ > 100000) throw FakeHang("a wait spins on a key that nobody reads");
    return;
  }
  auto next = NextEventTime();
  if (!next && !deadlineMs) throw FakeHang("the door waits for input that never comes");
  int64_t target = next && (!deadlineMs || *next < *deadlineMs) ? *next : *deadlineMs;
  if (target > nowMs_) {
    nowMs_ = target;
    idleReturns_ = 0;
  }
  RunDueEvents();
}

// Unlike WaitForInput, this does not return early for a waiting key, and its deadline is
// mandatory, so the wait has an end.
void FakePlatform::WaitForLine(int64_t deadlineMs) {
  FlushLine();
  if (platform::LineWaiter* line = GetLineWaiter()) {
    auto watch = line->WatchNow();
    if (watch.ready) {
      RunDueEvents();
      return;
    }
    if (watch.deadlineMs && *watch.deadlineMs < deadlineMs) deadlineMs = *watch.deadlineMs;
  }
  RunDueEvents();
  auto next = NextEventTime();
  int64_t target = next && *next < deadlineMs ? *next : deadlineMs;
  if (target > nowMs_) nowMs_ = target;
  RunDueEvents();
}

bool FakePlatform::KeyPressed() {
  return std::any_of(keys_.begin(), keys_.end(), [this](const Key& k) { return k.atMs <= nowMs_; });
}

bool FakePlatform::ExtendedKeyWaiting(uint8_t scanCode) {
  std::deque<uint8_t> typed;
  for (const Key& k : keys_) {
    if (k.atMs <= nowMs_) typed.push_back(k.byte);
  }
  return platform::HoldsExtendedKey(typed, scanCode);
}

uint8_t FakePlatform::ReadKey() {
  if (keys_.empty()) throw FakeHang("ReadKey with no key scripted");
  if (keys_.front().atMs > nowMs_) SleepUntil(keys_.front().atMs);
  uint8_t b = keys_.front().byte;
  keys_.erase(keys_.begin());
  idleReturns_ = 0;
  return b;
}

void FakePlatform::TypeLocal(std::string_view bytes, std::optional<int64_t> atMs) {
  int64_t at = atMs.value_or(nowMs_);
  // Keeps the queue in time order, which ReadKey relies on: after a key set for 500, one asked for
  // at 200 also gets 500.
  if (!keys_.empty()) at = std::max(at, keys_.back().atMs);
  for (char c : bytes) keys_.push_back({at, static_cast<uint8_t>(c)});
}

void FakePlatform::PressExtended(uint8_t scanCode, std::optional<int64_t> atMs) {
  std::string two{'\0', static_cast<char>(scanCode)};
  TypeLocal(two, atMs);
}

void FakePlatform::At(int64_t atMs, std::function<void()> action) {
  events_.emplace(atMs, std::move(action));
}

std::string FakePlatform::GetEnvironment(const std::string& name) {
  auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

bool FakePlatform::RunProgram(const std::string& path) {
  // Recorded before the check, so an attempt with an empty path is listed too.
  programsRun.push_back(path);
  if (path.empty()) return false;
  if (onRunProgram) onRunProgram();
  return true;
}

bool FakePlatform::ChangeDirectory(const std::string& path) {
  if (std::find(directories.begin(), directories.end(), path) == directories.end()) return false;
  cwd = path;
  return true;
}

bool FakePlatform::RunChild(const std::string& path, const std::function<void()>& eachTurn) {
  if (!RunProgram(path)) return false;
  if (eachTurn) eachTurn();
  return true;
}

}  // namespace test_support
