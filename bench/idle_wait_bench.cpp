// CPU time that a key wait uses while nobody types, on the real monotonic clock and poll(2).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "doorkit/comms/key_input.hpp"
#include "doorkit/session/door_session.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"
#include "platform/sound/speaker.hpp"
#include "platform/system/wakeup.hpp"

namespace {

// A Linux clock of the bench's own: the wait blocks in poll(2) on the wake-up pipe.
class PollClock final : public platform::Clock, public platform::EventLoop {
 public:
  platform::TimeOfDay Now() override {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec), 0};
  }
  // Whole milliseconds, rounded down, on the same clock that SleepUntil uses for its deadlines.
  int64_t MonotonicMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1'000'000;
  }
  // The deadline is absolute, so starting again after a signal does not lengthen the sleep. 2500
  // ms becomes 2 s and 500,000,000 ns.
  void SleepUntil(int64_t deadlineMs) override {
    timespec ts{deadlineMs / 1000, (deadlineMs % 1000) * 1'000'000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
  // Without a deadline the poll blocks until a wake-up; a deadline already past gives a timeout of
  // 0 and returns at once. The pipe is drained afterwards, since a byte left in it would end the
  // next wait immediately and turn idling into a busy loop.
  void WaitForInput(std::optional<int64_t> deadlineMs) override {
    int timeout = -1;
    if (deadlineMs) timeout = static_cast<int>(std::max<int64_t>(0, *deadlineMs - MonotonicMs()));
    pollfd fd{platform::InputWakeFd(), POLLIN, 0};
    poll(&fd, 1, timeout);
    platform::DrainInputWake();
  }
  void WaitForLine(int64_t deadlineMs) override { WaitForInput(deadlineMs); }
  bool RunChild(const std::string&, const std::function<void()>&) override { return false; }
};

// The sysop's keyboard stays silent until the bench lets one key through.
class ReleasedKeyboard final : public platform::Keyboard {
 public:
  bool KeyPressed() override { return released.load(); }
  // Clears the flag, so one release gives one key and the next iteration starts silent.
  uint8_t ReadKey() override {
    released = false;
    return 'x';
  }
  // Atomic because the typist thread sets it while the waiting thread reads it.
  std::atomic<bool> released{false};
};

// User plus system time of the calling thread alone, so the typist thread is not counted. Both
// readings must come from the thread that waits.
double ThreadCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto ms = [](const timeval& tv) { return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// One wait at a local prompt for the given milliseconds, ended by a key.
void BM_IdleKeyWait(benchmark::State& state) {
  platform::Console console;
  console.SetWindow(1, 1, 80, 23);
  ReleasedKeyboard keyboard;
  PollClock clock;
  platform::SilentSpeaker speaker;
  platform::HeadlessDisplay display;
  // The clock is passed twice, once as the clock and once as the event loop, so deadlines and
  // waits share one time base.
  platform::Install({&console, &keyboard, &clock, &speaker, nullptr, &display, &clock});
  const auto idle = std::chrono::milliseconds(state.range(0));
  double cpuMs = 0;
  for (auto _ : state) {
    // A fresh session for each wait, so time used in one iteration does not count against the
    // next.
    doorkit::Session() = doorkit::DoorSession{};
    doorkit::Session().timeLimit = 600;
    doorkit::StartSessionClock();
    std::thread typist([&] {
      std::this_thread::sleep_for(idle);
      // The flag is set before the notification; the other way round, the wait could wake, find no
      // key and block again.
      keyboard.released = true;
      platform::NotifyInput();
    });
    double before = ThreadCpuMs();
    benchmark::DoNotOptimize(doorkit::DoorGetKey());
    cpuMs += ThreadCpuMs() - before;
    typist.join();
  }
  double waits = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_wait"] = cpuMs / waits;
  // For example, 3 ms of CPU in one 2,000 ms wait gives 3 * 60,000 / 2,000 = 90 ms a minute.
  state.counters["cpu_ms_per_idle_minute"] = cpuMs / waits * 60'000.0 / state.range(0);
  // Takes the installed pointers back before the local objects they point to are destroyed.
  platform::Install({});
}

BENCHMARK(BM_IdleKeyWait)->Arg(2'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdleKeyWait)->Arg(60'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
