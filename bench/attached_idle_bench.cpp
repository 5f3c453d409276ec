// CPU time of a real door idle at its main menu with sysop consoles attached to it: the built
// parleybox on a pty as a --stdio caller, consoles on its node socket, the door's CPU read from
// /proc while nobody types.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_cpu.hpp"

namespace {

// Measures what attached consoles cost an idle door. IdleDoor prepares a directory, starts the
// door on a pty and walks it to the main menu; the benchmark then connects its consoles, reads
// away their first output, and compares the door's CPU time before and after a sleep. The door
// must reach the menu first, so that start-up work stays out of the figure.
void Drain(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // The first poll may wait timeoutMs; after a read the timeout drops to 0, so the loop takes what
  // is ready and stops at the first gap.
  char buffer[8192];
  while (poll(&p, 1, timeoutMs) > 0 && read(fd, buffer, sizeof buffer) > 0) timeoutMs = 0;
}

// Looks in seen before reading, so text that came along with an earlier match is still found by
// the next call. The 100 ms polls keep the time limit effective on a silent line; a closed or
// failing descriptor gives false at once.
bool Contains(int fd, std::string& seen, std::string_view text, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  char buffer[8192];
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return true;
}

// Tries up to 100 times, 50 ms apart, so about 5 seconds of pauses, for a socket that may not be
// listening yet. Gives -1 after that; otherwise the caller owns the descriptor.
int ConnectConsole(const std::string& path) {
  for (int i = 0; i < 100; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      send(fd, "A\x50\x19", 3, MSG_NOSIGNAL);
      return fd;
    }
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

// A door for a plain caller on standard input and output, at its main menu.
struct IdleDoor {
  std::string dir;
  pid_t pid = -1;
  int caller = -1;

  // On false the destructor still cleans up whatever was made so far.
  bool Start() {
    char tmpl[] = "/tmp/parleybox-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return false;
    dir = tmpl;
    std::ofstream(dir + "/door.cfg") << "GAP\r\n" << dir << "\r\nBench BBS\r\nBench Sysop\r\n0\r\n";
    std::istringstream example(bench::ReadWholeFile(PARLEYBOX_SOURCE_DIR "/examples/door.sys"));
    std::ofstream drop(dir + "/DOOR.SYS");
    std::string line;
    // getline leaves the carriage return on each line, so the replacements bring their own.
    for (int n = 1; std::getline(example, line); ++n) {
      if (n == 1) line = "COM1:\r";
      if (n == 2) line = "2400\r";
      if (n == 20) line = "NG\r";  // plain: no animated prompts
      drop << line << "\n";
    }
    // Flushes the drop file before the door is started to read it.
    drop.close();
    std::string settings = {27, 0, 0, 0, 60, 0, 1, 0, 0, 0};
    settings.append(11, '\0');
    std::ofstream(dir + "/PrlyBox.Dat", std::ios::binary) << settings;
    int slave = -1;
    if (openpty(&caller, &slave, nullptr, nullptr, nullptr) != 0) return false;
    pid = fork();
    if (pid == 0) {
      setsid();
      if (chdir(dir.c_str()) != 0) _exit(120);
      dup2(slave, 0);
      dup2(slave, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      // Drops the inherited pty master too; while the child held a copy, closing the bench's end
      // would not hang up the line.
      for (int fd = 3; fd < 256; ++fd) close(fd);
      // Puts the node socket under this directory, where the benchmark looks for it.
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      execl(PARLEYBOX_BINARY_DIR "/parleybox", "parleybox", "door.cfg", "--stdio", "--speaker=none",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // With the bench's copy gone, reads on the master fail once the door has exited, instead of
    // waiting.
    close(slave);
    std::string seen;
    if (!Contains(caller, seen, "PAUSE", 10)) return false;
    write(caller, "\r", 1);
    return Contains(caller, seen, "Which :", 10);
  }

  ~IdleDoor() {
    if (pid > 0) {
      // The door is ended and reaped before its directory is removed, so it cannot write there
      // meanwhile.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (caller >= 0) close(caller);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Arguments: consoles attached, seconds idle.
void BM_DoorIdleWithConsoles(benchmark::State& state) {
  IdleDoor door;
  if (!door.Start()) {
    state.SkipWithError("the door did not reach its main menu");
    return;
  }
  std::vector<int> consoles;
  for (int i = 0; i < state.range(0); ++i) {
    consoles.push_back(ConnectConsole(door.dir + "/parleybox/node1.sock"));
    if (consoles.back() < 0) {
      state.SkipWithError("no console socket");
      return;
    }
  }
  for (int fd : consoles) Drain(fd, 300);  // the first frames
  Drain(door.caller, 0);
  double cpuMs = 0;
  for (auto _ : state) {
    double before = bench::ProcessCpuMs(door.pid);
    std::this_thread::sleep_for(std::chrono::seconds(state.range(1)));
    // Taken before the consoles are drained, so the reading falls outside the measured span.
    cpuMs += bench::ProcessCpuMs(door.pid) - before;
    for (int fd : consoles) Drain(fd, 0);
  }
  double seconds = static_cast<double>(state.range(1) * state.iterations());
  // Scaled to a minute: 20 ms of CPU over 10 idle seconds gives 20 / 10 * 60 = 120.
  state.counters["door_cpu_ms_per_idle_minute"] = cpuMs / seconds * 60;
  for (int fd : consoles) close(fd);
}

BENCHMARK(BM_DoorIdleWithConsoles)
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({3, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
