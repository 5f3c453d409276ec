// How far a tune's measured end drifts from its scheduled end (the sum of its waits), played
// locally on a silent speaker with the door's Linux clock, whose notes wait to absolute deadlines.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>

#include "platform/host/event_loop.hpp"
#include "platform/host/linux_clock.hpp"
#include "platform/screen/console.hpp"
#include "platform/screen/display.hpp"
#include "platform/services/services.hpp"
#include "platform/sound/speaker.hpp"
#include "tunes/tune_figures.hpp"
#include "tunes/tune_player.hpp"
#include "tunes/tune_table.hpp"

namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void BM_TuneDrift(benchmark::State& state) {
  auto song = static_cast<int16_t>(state.range(0));
  platform::Console console;
  console.SetWindow(1, 1, 80, 23);
  platform::LinuxClock clock;
  platform::LinuxEventLoop loop(clock, nullptr, nullptr);  // the door's own: a note waits there
  platform::SilentSpeaker speaker;
  platform::HeadlessDisplay display;
  platform::Services services;
  services.console = &console;
  services.clock = &clock;
  services.loop = &loop;
  services.speaker = &speaker;
  services.display = &display;
  platform::Install(services);

  const tunes::TuneFigures figures = tunes::ComputeTuneFigures(*tunes::TuneForSong(song));
  double driftMs = 0;
  double worstMs = -1e9;
  for (auto _ : state) {
    int64_t start = MonotonicNs();
    tunes::PlayTune(song);
    double measuredMs = static_cast<double>(MonotonicNs() - start) / 1e6;
    double drift = measuredMs - static_cast<double>(figures.totalMs);
    driftMs += drift;
    worstMs = std::max(worstMs, drift);
  }
  platform::Install(platform::Services{});
  state.counters["scheduled_ms"] = static_cast<double>(figures.totalMs);
  state.counters["waits"] = figures.waits;
  state.counters["drift_ms"] = driftMs / static_cast<double>(state.iterations());
  state.counters["worst_drift_ms"] = worstMs;
}

// The tunes with the most waits: the siren (340 of 10-100 ms), the march of 25 ms warbles (324)
// and the ticks of 100 ms (128).
BENCHMARK(BM_TuneDrift)
    ->Arg(2)
    ->Arg(4)
    ->Arg(9)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
