// The built parleybox as a BBS runs it, measured from outside: a pty as the sysop's terminal, a
// pty as the caller's line on COM1, an ANSI caller. Start-up to the first byte on the line, the
// title screen and a full repaint (bytes and time), a key's echo, CPU while idle at a prompt,
// and the peak memory of a whole call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/bench_door.hpp"

namespace {

using bench::Clock;
using bench::MsBetween;
using bench::Percentile;

// One door for one ANSI caller, with both sides read as they arrive.
class Door {
 public:
  ~Door() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {console_, line_}) {
      if (fd >= 0) close(fd);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  bool Start() {
    char tmpl[] = "/tmp/parleybox-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir_ = tmpl;
    bench::WriteDoorFiles(dir_, true);

    int consoleSlave = -1, lineSlave = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&console_, &consoleSlave, nullptr, nullptr, &ws) != 0) return false;
    if (openpty(&line_, &lineSlave, nullptr, nullptr, nullptr) != 0) return false;
    std::string com1 = std::string("--com1=") + ttyname(lineSlave);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(dir_.c_str()) != 0) _exit(120);
      ioctl(consoleSlave, TIOCSCTTY, 0);
      dup2(consoleSlave, 0);
      dup2(consoleSlave, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      for (int fd = 3; fd < 256; ++fd) close(fd);
      setenv("TERM", "xterm-256color", 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      execl(PARLEYBOX_BINARY_DIR "/parleybox", "parleybox", "door.cfg", com1.c_str(),
            "--speaker=none", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(consoleSlave);
    close(lineSlave);
    return pid_ > 0;
  }

  // Reads both sides until the line has brought `text` after byte `from`, or the time is out.
  // Gives the position just past it, or npos.
  size_t WaitForLine(std::string_view text, size_t from = 0, double seconds = 20) {
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      size_t at = line.find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (Clock::now() >= end) return std::string::npos;
      Pump(20);
    }
  }

  // Reads both sides for a while.
  void Drain(int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
      Pump(static_cast<int>(std::max<int64_t>(
          1, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count())));
  }

  void CallerTypes(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = write(line_, bytes.data(), bytes.size());
  }
  void SysopTypes(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = write(console_, bytes.data(), bytes.size());
  }

  // Ends the call with the sysop's F9 and gives the door's peak memory in KiB, or -1.
  long EndWithF9() {
    SysopTypes("\x1b[20~");
    auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      int status = 0;
      rusage usage{};
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        ended_ = true;
        return usage.ru_maxrss;
      }
      Pump(20);
    }
    return -1;
  }

  // When the byte at this position of the line arrived.
  Clock::time_point ArrivalOf(size_t position) const {
    for (const auto& [end, at] : arrivals_) {
      if (position < end) return at;
    }
    return arrivals_.empty() ? started_ : arrivals_.back().second;
  }

  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }

  std::string line;  // every byte the caller received

 private:
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{console_, POLLIN, 0}, {line_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buf[16384];
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      [[maybe_unused]] ssize_t n = read(console_, buf, sizeof buf);
    }
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(line_, buf, sizeof buf);
      if (n > 0) {
        line.append(buf, static_cast<size_t>(n));
        arrivals_.emplace_back(line.size(), Clock::now());
      }
    }
  }

  std::string dir_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int console_ = -1;
  int line_ = -1;
  Clock::time_point started_;
  std::vector<std::pair<size_t, Clock::time_point>> arrivals_;  // end of each read, its time
};

constexpr std::string_view kPauseEnd = "\x1b[0;31;40m]";  // the red bracket that ends the prompt
constexpr std::string_view kMenuField = "\x1b[16;35H";    // the menu's answer field, drawn last

// From the door's start to the menu, or an error for the bench.
bool ReachTheMenu(Door& door, benchmark::State& state) {
  if (!door.Start()) {
    state.SkipWithError("the door did not start");
    return false;
  }
  size_t pause = door.WaitForLine("PAUSE");
  if (pause == std::string::npos || door.WaitForLine(kPauseEnd, pause) == std::string::npos) {
    state.SkipWithError("no title screen");
    return false;
  }
  door.CallerTypes("\r");
  if (door.WaitForLine(kMenuField, pause) == std::string::npos) {
    state.SkipWithError("no main menu");
    return false;
  }
  door.Drain(200);
  return true;
}

// Start-up to the first byte on the line, and the title screen up to its pause prompt.
void BM_StartAndTitle(benchmark::State& state) {
  std::vector<double> firstByteMs, titleUs, titleDoneMs;
  double titleBytes = 0;
  for (auto _ : state) {
    Door door;
    if (!door.Start()) {
      state.SkipWithError("the door did not start");
      return;
    }
    if (door.WaitForLine(std::string_view("\x1b", 1)) == std::string::npos) {
      state.SkipWithError("nothing on the line");
      return;
    }
    size_t pause = door.WaitForLine("PAUSE");
    size_t end = pause == std::string::npos ? pause : door.WaitForLine(kPauseEnd, pause);
    if (end == std::string::npos) {
      state.SkipWithError("no title screen");
      return;
    }
    auto first = door.ArrivalOf(0);
    firstByteMs.push_back(MsBetween(door.Started(), first));
    // The title follows the clear that ends the local information screen.
    size_t title = door.line.rfind("\x1b[2J\x1b[H", pause);
    if (title == std::string::npos) title = 0;
    titleUs.push_back(MsBetween(door.ArrivalOf(title), door.ArrivalOf(end - 1)) * 1000);
    titleBytes = static_cast<double>(end - title);
    titleDoneMs.push_back(MsBetween(door.Started(), door.ArrivalOf(end - 1)));
    door.EndWithF9();
  }
  state.counters["first_byte_ms_median"] = Percentile(firstByteMs, 0.5);
  state.counters["title_us_median"] = Percentile(titleUs, 0.5);
  // From the start, with the 100 ms that the local information screen stays.
  state.counters["title_done_ms_median"] = Percentile(titleDoneMs, 0.5);
  state.counters["title_bytes"] = titleBytes;
}

// The menu drawn again ("?"): every byte from its clear to its answer field, and the time from
// the arrival of the clear to that of the answer field. The door pauses about 500 ms after the
// echo word before it clears (the clock's milliseconds may make it a little less), so the time
// from the echo is reported apart, pause included, rather than less a pause of a fixed length.
void BM_FullRepaint(benchmark::State& state) {
  Door door;
  if (!ReachTheMenu(door, state)) return;
  std::vector<double> us, fromEchoMs;
  double bytes = 0;
  for (auto _ : state) {
    size_t from = door.line.size();
    door.CallerTypes("?");
    size_t echo = door.WaitForLine("Show Menu", from);
    size_t clear = echo == std::string::npos ? echo : door.WaitForLine("\x1b[2J", echo);
    size_t end = clear == std::string::npos ? clear : door.WaitForLine(kMenuField, clear);
    if (end == std::string::npos) {
      state.SkipWithError("no repaint");
      return;
    }
    size_t first = clear - 4;
    us.push_back(MsBetween(door.ArrivalOf(first), door.ArrivalOf(end - 1)) * 1000);
    fromEchoMs.push_back(MsBetween(door.ArrivalOf(echo - 1), door.ArrivalOf(end - 1)));
    bytes = static_cast<double>(end - first);
  }
  state.counters["repaint_us_median"] = Percentile(us, 0.5);
  state.counters["echo_to_repaint_end_ms_median"] = Percentile(fromEchoMs, 0.5);
  state.counters["repaint_bytes"] = bytes;
  door.EndWithF9();
}

// A caller's key at the reason prompt to its echo on the line: a letter, then its erasure.
void BM_KeyEcho(benchmark::State& state) {
  Door door;
  if (!ReachTheMenu(door, state)) return;
  door.CallerTypes("c");
  if (door.WaitForLine("[*>> ") == std::string::npos) {
    state.SkipWithError("no reason prompt");
    return;
  }
  door.Drain(100);
  std::vector<double> us;
  bool letter = true;
  for (auto _ : state) {
    size_t from = door.line.size();
    auto sent = Clock::now();
    door.CallerTypes(letter ? "x" : "\b");
    if (door.WaitForLine(letter ? "x" : "\b \b", from) == std::string::npos) {
      state.SkipWithError("no echo");
      return;
    }
    us.push_back(MsBetween(sent, Clock::now()) * 1000);
    letter = !letter;
  }
  state.counters["echo_us_median"] = Percentile(us, 0.5);
  state.counters["echo_us_p99"] = Percentile(us, 0.99);
  door.EndWithF9();
}

// CPU of the whole door while the caller sits at the menu without typing.
void BM_IdleAtAPrompt(benchmark::State& state) {
  Door door;
  if (!ReachTheMenu(door, state)) return;
  double cpuMs = 0;
  for (auto _ : state) {
    double before = bench::ProcessCpuMs(door.Pid());
    door.Drain(static_cast<int>(state.range(0) * 1000));
    cpuMs += bench::ProcessCpuMs(door.Pid()) - before;
  }
  state.counters["idle_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
  state.counters["idle_cpu_percent"] =
      cpuMs / static_cast<double>(state.iterations()) / (state.range(0) * 10.0);
  door.EndWithF9();
}

// Peak resident memory of a call: title, menu, a page with a reason and its prompt, the menu.
void BM_PeakMemory(benchmark::State& state) {
  long kib = -1;
  for (auto _ : state) {
    Door door;
    if (!ReachTheMenu(door, state)) return;
    door.CallerTypes("c");
    door.WaitForLine("[*>> ");
    door.CallerTypes("Measuring the door's memory\r");
    door.WaitForLine("Press a Key!");
    door.CallerTypes(" ");
    door.Drain(300);
    kib = door.EndWithF9();
  }
  state.counters["peak_rss_kib"] = static_cast<double>(kib);
}

BENCHMARK(BM_StartAndTitle)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRepaint)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyEcho)->Iterations(400)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_IdleAtAPrompt)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
