// The caller's line over a pty: echo latency (a key from the caller to its echo) and the rate of
// full-screen output through the door's driver (TxPut per byte, TxPutText per text, written at the
// next wait), each beside a plain cat on the same kind of pty.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "doorkit/comms/serial_port.hpp"
#include "platform/host/event_loop.hpp"
#include "platform/host/linux_clock.hpp"
#include "platform/line/tty_line_device.hpp"
#include "platform/services/services.hpp"
#include "platform/system/wakeup.hpp"

namespace {

// An 80 x 25 screen with colour changes, as the door's pictures send it.
std::string Screen() {
  std::string s = "\x1b[2J\x1b[H";
  for (int row = 0; row < 25; ++row) {
    s += "\x1b[1;3" + std::to_string(row % 8) + "m";
    for (int col = 0; col < 80; ++col) s += static_cast<char>('A' + (row + col) % 26);
  }
  return s;
}

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

bool ReadExactly(int fd, size_t n) {
  char buf[8192];
  while (n > 0) {
    ssize_t r = read(fd, buf, std::min(n, sizeof buf));
    if (r <= 0) return false;
    n -= static_cast<size_t>(r);
  }
  return true;
}

struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    path = ttyname(slave);
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

// The door's side: the port open on the pty's slave, as --com1= opens it.
struct DoorLine {
  explicit DoorLine(const std::string& path) {
    platform::Services services;
    services.clock = &clock;
    // The driver watches the line through the run's loop: without it the wait never wakes.
    services.loop = &loop;
    platform::Install(services);
    doorkit::SetLineOpener([path](int) {
      std::string error;
      return platform::OpenTtyLine(path, &error);
    });
    doorkit::PortOpen(1);
  }
  ~DoorLine() {
    doorkit::PortClose();
    platform::Install(platform::Services{});
  }
  // What the door does after a screen: wait, which writes what was gathered.
  void WriteGathered() {
    for (doorkit::TxFlush(); doorkit::TxPending() > 0; doorkit::TxFlush()) {
      loop.WaitForInput(clock.MonotonicMs() + 1000);
    }
  }
  platform::LinuxClock clock;
  platform::LinuxEventLoop loop{clock, nullptr, nullptr};
};

// cat on the pty's slave: from standard input (the slave, or a pipe) to the slave.
pid_t StartCat(int in, int out) {
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void StopCat(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

void BM_EchoDoor(benchmark::State& state) {
  Pty pty;
  DoorLine door(pty.path);
  std::atomic<bool> stop{false};
  // The main flow of a door at a prompt: block in the one wait until a key, echo it; the next
  // wait writes the echo.
  std::thread echo([&] {
    while (!stop) {
      while (doorkit::RxReady()) doorkit::TxPut(static_cast<uint8_t>(doorkit::RxGet()));
      door.loop.WaitForInput(std::nullopt);
    }
  });
  for (auto _ : state) {
    WriteAll(pty.master, "k", 1);
    if (!ReadExactly(pty.master, 1)) state.SkipWithError("no echo");
  }
  stop = true;
  platform::NotifyInput();
  echo.join();
}
BENCHMARK(BM_EchoDoor)->UseRealTime();

void BM_EchoCat(benchmark::State& state) {
  Pty pty;
  pid_t cat = StartCat(pty.slave, pty.slave);
  for (auto _ : state) {
    WriteAll(pty.master, "k", 1);
    if (!ReadExactly(pty.master, 1)) state.SkipWithError("no echo");
  }
  StopCat(cat);
}
BENCHMARK(BM_EchoCat)->UseRealTime();

void BM_ScreenDoor(benchmark::State& state) {
  const std::string screen = Screen();
  Pty pty;
  DoorLine door(pty.path);
  for (auto _ : state) {
    std::thread caller([&] { ReadExactly(pty.master, screen.size()); });
    for (char ch : screen) doorkit::TxPut(static_cast<uint8_t>(ch));
    door.WriteGathered();
    caller.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_ScreenDoor)->UseRealTime();

void BM_ScreenDoorText(benchmark::State& state) {
  const std::string screen = Screen();
  Pty pty;
  DoorLine door(pty.path);
  for (auto _ : state) {
    std::thread caller([&] { ReadExactly(pty.master, screen.size()); });
    doorkit::TxPutText(screen);
    door.WriteGathered();
    caller.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
}
BENCHMARK(BM_ScreenDoorText)->UseRealTime();

void BM_ScreenCat(benchmark::State& state) {
  const std::string screen = Screen();
  Pty pty;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_t cat = StartCat(pipe_fds[0], pty.slave);
  close(pipe_fds[0]);
  for (auto _ : state) {
    std::thread caller([&] { ReadExactly(pty.master, screen.size()); });
    WriteAll(pipe_fds[1], screen.data(), screen.size());
    caller.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * screen.size()));
  close(pipe_fds[1]);
  StopCat(cat);
}
BENCHMARK(BM_ScreenCat)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
