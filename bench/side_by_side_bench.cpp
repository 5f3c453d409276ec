// The built door beside the floor program, interleaved in one run: every figure, with its ratio.
// Both run on a pty as their standard input and output and on an inherited socket, without a
// local screen: start-up (time, and CPU, faults and system calls to the first write), the title
// screen, its write calls, peak memory, key echo and its CPU; then the door's CPU for a line chat.
// Prints each figure for both with the goal; --doors=N gives the figures of many doors at once,
// with as many floors beside them at the animated pause, instead. Run by hand; not a test.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_door.hpp"
#include "bench/traced_start.hpp"

extern char** environ;

namespace {

using bench::Clock;
using bench::MsBetween;
using bench::Percentile;

constexpr std::string_view kPauseEnd = "\x1b[0;31;40m]";  // the red bracket that ends the prompt
constexpr std::string_view kMenuField = "\x1b[16;35H";    // the menu's answer field, drawn last
constexpr std::string_view kReasonPrompt = "[*>> ";
// Every frame of the animated PAUSE moves the cursor to the word first.
constexpr std::string_view kPauseFrame = "\x1b[20;38H";

// The polling floor is the floor waiting for each key in a poll of what the door watches.
enum class Program { kFloor, kDoor, kPollingFloor };
enum class Transport { kPty, kSocket };

const char* Name(Program p) {
  return p == Program::kFloor ? "floor" : p == Program::kDoor ? "door" : "polling floor";
}
const char* Name(Transport t) {
  return t == Transport::kPty ? "pty" : "socket";
}

struct Options {
  std::string door = PARLEYBOX_BINARY_DIR "/parleybox";
  std::string floor = PARLEYBOX_BINARY_DIR "/bench/floor_door";
  int runs = 20;
  int keys = 200;
  bool chat = true;
  int doors = 0;  // more than 0: only the many-doors figures, for this many doors at once
  int idleSeconds = 30;
};

// The door's working directory: configuration, drop file and settings, made once for every run.
class DoorFiles {
 public:
  explicit DoorFiles(bool ansi) {
    char tmpl[] = "/tmp/parleybox-sbs-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::exit(1);
    dir_ = tmpl;
    bench::WriteDoorFiles(dir_, ansi);
  }
  ~DoorFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// How a program is started: its arguments and environment, its working directory, and the
// descriptors it gets (a path opened, or a descriptor of ours given its number).
struct Launch {
  struct Fd {
    int target;
    std::string path;  // opened when not empty
    int flags = O_RDWR;
    int from = -1;  // else this descriptor is given
  };
  std::vector<std::string> args, env;
  std::string dir;
  std::vector<Fd> fds;
};

// One started program and the caller's end of its line; a second pty as the sysop's terminal
// only when asked for. Traced, the program is stopped at its first write on the line and ended
// there, its start's figures in *traced.
class Run {
 public:
  Run(const Options& options, Program program, Transport transport, const DoorFiles& files,
      bool sysopTerminal = false, std::string_view config = "door.cfg",
      std::optional<bench::TracedFigures>* traced = nullptr, bool countCalls = false)
      : program_(program) {
    Launch launch;
    launch.dir = files.Dir();
    launch.args = {program == Program::kDoor ? options.door : options.floor};
    if (program == Program::kDoor) launch.args.emplace_back(config);
    if (program == Program::kPollingFloor) launch.args.emplace_back("--poll");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    std::string consolePath;
    if (sysopTerminal) {
      int slave = -1;
      if (openpty(&console_, &slave, nullptr, nullptr, &ws) != 0) std::exit(1);
      consolePath = ttyname(slave);
      close(slave);
      fcntl(console_, F_SETFD, FD_CLOEXEC);
    }
    int lineFd = 1;
    if (transport == Transport::kPty) {
      int slave = -1;
      if (openpty(&line_, &slave, nullptr, nullptr, &ws) != 0) std::exit(1);
      std::string linePath = ttyname(slave);
      close(slave);
      fcntl(line_, F_SETFD, FD_CLOEXEC);
      // Opened by the new session leader: the line is the program's controlling terminal, as a
      // BBS's pty is, and its hang-up comes as SIGHUP too.
      launch.fds.push_back({0, linePath});
      launch.fds.push_back({1, "", 0, 0});
      if (program == Program::kDoor) launch.args.emplace_back("--stdio");
    } else {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::exit(1);
      line_ = sv[0];
      if (!consolePath.empty()) {
        launch.fds.push_back({0, consolePath});
        launch.fds.push_back({1, "", 0, 0});
      } else {
        launch.fds.push_back({0, "/dev/null", O_RDONLY});
        launch.fds.push_back({1, "/dev/null", O_WRONLY});
      }
      launch.fds.push_back({3, "", 0, sv[1]});
      launch.args.emplace_back("--socket=3");
      socketEnd_ = sv[1];
      lineFd = 3;
    }
    launch.fds.push_back({2, "/dev/null", O_WRONLY});
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) launch.env.emplace_back(*e);
    }
    launch.env.push_back("XDG_RUNTIME_DIR=" + files.Dir());
    if (traced != nullptr) {
      *traced = Trace(launch, lineFd, countCalls);
      ended_ = true;
    } else {
      Spawn(launch);
    }
    if (socketEnd_ >= 0) close(socketEnd_);
  }
  ~Run() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {line_, console_}) {
      if (fd >= 0) close(fd);
    }
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  Clock::time_point SpawnedAt() const { return started_; }
  std::optional<Clock::time_point> firstByte;
  std::string line;  // every byte the caller received

  // Reads until the line has brought text after byte from: the position past it, or npos.
  size_t WaitFor(std::string_view text, size_t from = 0, double seconds = 20) {
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      size_t at = line.find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (Clock::now() >= end) return std::string::npos;
      Pump(20);
    }
  }
  void Drain(int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) Pump(1);
  }
  void CallerTypes(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(line_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void SysopTypes(std::string_view bytes) {
    [[maybe_unused]] ssize_t n = write(console_, bytes.data(), bytes.size());
  }
  int LineFd() const { return line_; }

  // Reads what is there on both sides, waiting up to timeoutMs for something.
  void Pump(int timeoutMs) {
    pollfd fds[2] = {{line_, POLLIN, 0}, {console_, POLLIN, 0}};
    if (poll(fds, console_ >= 0 ? 2 : 1, timeoutMs) <= 0) return;
    char buf[65536];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(line_, buf, sizeof buf);
      if (n > 0) {
        if (!firstByte) firstByte = Clock::now();
        line.append(buf, static_cast<size_t>(n));
      }
    }
    if (console_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
      [[maybe_unused]] ssize_t n = read(console_, buf, sizeof buf);
    }
  }

  // The caller hangs up: the program's exit code, or -1 when it did not end within 10 s.
  int HangUp() {
    CloseLine();
    return WaitForEnd();
  }
  void CloseLine() {
    close(line_);
    line_ = -1;
  }
  // The caller hangs up and the end is watched through a pidfd: the ms from the close to the
  // exit, or -1 when it did not end with exit code 0 within 10 s.
  double HangUpTimed() {
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return HangUp() == 0 ? 0 : -1;
    auto closed = Clock::now();
    CloseLine();
    pollfd fd{pidfd, POLLIN, 0};
    int ready = poll(&fd, 1, 10000);
    auto ended = Clock::now();
    close(pidfd);
    if (ready <= 0) return -1;
    return WaitForEnd() == 0 ? MsBetween(closed, ended) : -1;
  }
  int WaitForEnd() {
    auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (console_ >= 0) {
        Pump(5);
      } else {
        usleep(1000);
      }
    }
    return -1;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  void Spawn(Launch& launch) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addchdir_np(&actions, launch.dir.c_str());
    for (const Launch::Fd& fd : launch.fds) {
      if (!fd.path.empty()) {
        posix_spawn_file_actions_addopen(&actions, fd.target, fd.path.c_str(), fd.flags, 0);
      } else {
        posix_spawn_file_actions_adddup2(&actions, fd.from, fd.target);
      }
    }
    std::vector<char*> argv = Pointers(launch.args);
    std::vector<char*> env = Pointers(launch.env);
    started_ = Clock::now();
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }

  static std::optional<bench::TracedFigures> Trace(Launch& launch, int lineFd, bool countCalls) {
    std::vector<char*> argv = Pointers(launch.args);
    std::vector<char*> env = Pointers(launch.env);
    auto prepare = [&launch] {
      setsid();
      if (chdir(launch.dir.c_str()) != 0) _exit(126);
      for (const Launch::Fd& fd : launch.fds) {
        int from = fd.from;
        if (!fd.path.empty()) from = open(fd.path.c_str(), fd.flags);
        if (from < 0 || (from != fd.target && dup2(from, fd.target) < 0)) _exit(126);
        if (from == fd.target) fcntl(from, F_SETFD, 0);
        if (!fd.path.empty() && from != fd.target) close(from);
      }
    };
    return bench::TraceToFirstWrite(prepare, argv.data(), env.data(), lineFd, countCalls);
  }

  Program program_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int line_ = -1;
  int console_ = -1;
  int socketEnd_ = -1;
  Clock::time_point started_;
};

// A field of /proc/PID/status or /proc/PID/io ("VmHWM:", "syscw:"), or -1.
long ProcField(pid_t pid, const char* file, std::string_view field) {
  std::istringstream in(bench::ReadWholeFile("/proc/" + std::to_string(pid) + "/" + file));
  std::string text;
  while (std::getline(in, text)) {
    if (text.rfind(field, 0) == 0) return std::strtol(text.c_str() + field.size(), nullptr, 10);
  }
  return -1;
}

// Minor page faults of the whole process so far, or -1.
long MinorFaults(pid_t pid) {
  double ns = 0;
  long faults = -1;
  bench::ThreadCounters(pid, &ns, &faults);
  return faults;
}

struct Figures {
  std::vector<double> firstByteMs, titleMs, writes, hwmKib, faults, echoMs;
  std::vector<double> pauseHangUpMs;  // the caller hangs up at the animated pause: to the exit
  std::vector<double> execCpuUs, execFaults;  // traced: from the exec to the first write
  int systemCalls = -1;                       // the same span, counted once
  double reasonHwmKib = -1;
  double keyCpuUs = -1;         // CPU per echoed key, idle taken off
  double pollingKeyCpuUs = -1;  // the floor's: the same, waiting as the door must
  int hangUps = 0, cleanEnds = 0;
};

// Spawn to the first byte and to the whole title with its pause prompt; then its write calls and
// peak memory, read at the prompt; then the hang-up while the pause animates, a part of a frame
// after one.
void StartOnce(const Options& options, Program program, Transport transport, const DoorFiles& files,
               Figures& f) {
  Run run(options, program, transport, files);
  if (!run.Started()) return;
  size_t pause = run.WaitFor("PAUSE");
  size_t end = pause == std::string::npos ? pause : run.WaitFor(kPauseEnd, pause);
  Clock::time_point done = Clock::now();
  if (end == std::string::npos) {
    std::fprintf(stderr, "%s on %s: no title screen\n", Name(program), Name(transport));
    return;
  }
  f.firstByteMs.push_back(MsBetween(run.SpawnedAt(), *run.firstByte));
  f.titleMs.push_back(MsBetween(run.SpawnedAt(), done));
  f.writes.push_back(static_cast<double>(ProcField(run.Pid(), "io", "syscw:")));
  f.hwmKib.push_back(static_cast<double>(ProcField(run.Pid(), "status", "VmHWM:")));
  f.faults.push_back(static_cast<double>(MinorFaults(run.Pid())));
  size_t frame = run.WaitFor(kPauseFrame, end, 2);
  if (frame != std::string::npos) run.Drain(30 + static_cast<int>(f.hangUps % 7) * 10);
  ++f.hangUps;
  double ms = run.HangUpTimed();
  if (ms >= 0) {
    ++f.cleanEnds;
    if (frame != std::string::npos) f.pauseHangUpMs.push_back(ms);
  }
}

// The start again, stopped at its first write: CPU and faults from the exec, or the system calls.
void TracedOnce(const Options& options, Program program, Transport transport,
                const DoorFiles& files, Figures& f, bool countCalls) {
  std::optional<bench::TracedFigures> traced;
  Run run(options, program, transport, files, false, "door.cfg", &traced, countCalls);
  if (!traced) {
    std::fprintf(stderr, "%s on %s: no first write under the tracer\n", Name(program),
                 Name(transport));
    return;
  }
  if (countCalls) {
    f.systemCalls = traced->systemCalls;
    return;
  }
  f.execCpuUs.push_back(traced->cpuUs);
  f.execFaults.push_back(static_cast<double>(traced->minorFaults));
}

// To a prompt that echoes what the caller types: the floor's after its pause, the door's page
// reason.
bool ReachEchoPrompt(Run& run, Program program) {
  size_t pause = run.WaitFor("PAUSE");
  if (pause == std::string::npos || run.WaitFor(kPauseEnd, pause) == std::string::npos)
    return false;
  if (program != Program::kDoor) {
    run.Drain(50);
    run.CallerTypes("\r");  // taken by the pause, never echoed
  } else {
    run.Drain(50);
    size_t from = run.line.size();
    run.CallerTypes("\r");
    if (run.WaitFor(kMenuField, from) == std::string::npos) return false;
    run.Drain(100);
    run.CallerTypes("c");
    if (run.WaitFor(kReasonPrompt, from) == std::string::npos) return false;
  }
  run.Drain(100);
  return true;
}

// One key to its echo: a letter, or a backspace and its erasure.
double EchoOnce(Run& run, bool letter) {
  size_t from = run.line.size();
  auto sent = Clock::now();
  run.CallerTypes(letter ? "x" : "\b");
  if (run.WaitFor(letter ? "x" : "\b \b", from, 5) == std::string::npos) return -1;
  return MsBetween(sent, Clock::now());
}

// Three of the cores the bench may run on (the last three, so the bench itself keeps the
// first), or none when it has fewer.
std::vector<int> EchoCores() {
  cpu_set_t set;
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  }
  if (cores.size() < 3) return {};
  return {cores.end() - 3, cores.end()};
}

// Every thread of the process to one core.
void PinTo(pid_t pid, int core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof set, &set);
  }
}

// The floor, the polling floor and the door at their prompts at once, the keys sent to each in
// turn. On a virtual machine a wake-up costs more on some cores than on others, and more where
// something else runs: the keys go in six blocks, and in each block the three are pinned to
// three cores, moved on by one at each block, so each spends as many keys on every core as the
// others.
void EchoBoth(const Options& options, Transport transport, const DoorFiles& files, Figures& floor,
              Figures& door) {
  Run floorRun(options, Program::kFloor, transport, files);
  Run pollingRun(options, Program::kPollingFloor, transport, files);
  Run doorRun(options, Program::kDoor, transport, files);
  Run* runs[3] = {&floorRun, &pollingRun, &doorRun};
  if (!ReachEchoPrompt(floorRun, Program::kFloor) ||
      !ReachEchoPrompt(pollingRun, Program::kPollingFloor) ||
      !ReachEchoPrompt(doorRun, Program::kDoor)) {
    std::fprintf(stderr, "echo on %s: no prompt\n", Name(transport));
    return;
  }
  // What each uses idle at its prompt, over half a second, is taken off its CPU for the keys.
  double idleBefore[3], cpuBefore[3];
  for (int p = 0; p < 3; ++p) idleBefore[p] = bench::ProcessCpuMs(runs[p]->Pid());
  auto idleStart = Clock::now();
  for (Run* run : runs) run->Drain(500 / 3);
  double idleMs = MsBetween(idleStart, Clock::now());
  for (int p = 0; p < 3; ++p) cpuBefore[p] = bench::ProcessCpuMs(runs[p]->Pid());
  const std::vector<int> cores = EchoCores();
  constexpr int kBlocks = 6;
  const int blockKeys = std::max(2, options.keys / kBlocks / 2 * 2);
  auto keysStart = Clock::now();
  for (int i = 0; i < options.keys; ++i) {
    if (!cores.empty() && i % blockKeys == 0) {
      const int block = i / blockKeys;
      for (int p = 0; p < 3; ++p) PinTo(runs[p]->Pid(), cores[(p + block) % 3]);
    }
    bool letter = i % 2 == 0;
    Run* order[3] = {&floorRun, &pollingRun, &doorRun};
    std::rotate(order, order + (i / 2) % 3, order + 3);
    for (Run* run : order) {
      double ms = EchoOnce(*run, letter);
      if (ms < 0) {
        std::fprintf(stderr, "echo on %s: a key was not echoed\n", Name(transport));
        return;
      }
      if (run != &pollingRun) (run == &floorRun ? floor : door).echoMs.push_back(ms);
      run->Drain(1);
    }
  }
  double keysMs = MsBetween(keysStart, Clock::now());
  double* perKey[3] = {&floor.keyCpuUs, &floor.pollingKeyCpuUs, &door.keyCpuUs};
  for (int p = 0; p < 3; ++p) {
    double idleRate = (cpuBefore[p] - idleBefore[p]) / idleMs;
    double used = bench::ProcessCpuMs(runs[p]->Pid()) - cpuBefore[p] - idleRate * keysMs;
    *perKey[p] = used * 1000 / options.keys;
  }
  floor.reasonHwmKib = static_cast<double>(ProcField(floorRun.Pid(), "status", "VmHWM:"));
  door.reasonHwmKib = static_cast<double>(ProcField(doorRun.Pid(), "status", "VmHWM:"));
  for (Run* run : {&floorRun, &doorRun}) {
    Figures& f = run == &floorRun ? floor : door;
    ++f.hangUps;
    if (run->HangUp() == 0) ++f.cleanEnds;
  }
  pollingRun.HangUp();
}

// 1 MiB typed by a plain caller into the line chat that the sysop's F10 starts, in lines of 64
// letters and a CR, echoed to both screens: the door's CPU from the first byte to the last echo,
// and the letters that never came back.
void ChatCpu(const Options& options) {
  DoorFiles files(false);
  Run run(options, Program::kDoor, Transport::kSocket, files, true);
  size_t pause = run.WaitFor("PAUSE");
  if (pause == std::string::npos) {
    std::printf("line chat: no title screen\n");
    return;
  }
  run.Drain(100);
  run.SysopTypes("\x1b[21~");  // F10
  size_t entered = run.WaitFor("Chat mode entered", 0, 20);
  if (entered == std::string::npos) {
    std::printf("line chat: the chat did not start\n");
    return;
  }
  run.Drain(200);
  constexpr size_t kTotal = 1 << 20;
  std::string typed;
  while (typed.size() < kTotal) typed += std::string(64, 'x') + "\r";
  typed.resize(kTotal);
  const auto letters = static_cast<size_t>(std::count(typed.begin(), typed.end(), 'x'));
  fcntl(run.LineFd(), F_SETFL, fcntl(run.LineFd(), F_GETFL) | O_NONBLOCK);
  double cpuBefore = bench::ProcessCpuMs(run.Pid());
  auto t0 = Clock::now();
  size_t sent = 0, seen = 0, counted = entered;
  auto lastProgress = Clock::now();
  while (seen < letters && Clock::now() - lastProgress < std::chrono::seconds(10)) {
    if (sent < typed.size()) {
      ssize_t n =
          write(run.LineFd(), typed.data() + sent, std::min<size_t>(4096, typed.size() - sent));
      if (n > 0) sent += static_cast<size_t>(n);
    }
    run.Pump(sent < typed.size() ? 0 : 20);
    size_t before = seen;
    seen += static_cast<size_t>(
        std::count(run.line.begin() + static_cast<long>(counted), run.line.end(), 'x'));
    counted = run.line.size();
    if (seen != before) lastProgress = Clock::now();
    if (sent < typed.size() && seen == before) run.Pump(1);
  }
  double cpuMs = bench::ProcessCpuMs(run.Pid()) - cpuBefore;
  double wallMs = MsBetween(t0, Clock::now());
  std::printf(
      "\nline chat, door only: 1 MiB typed (%zu letters), %zu echoed to the caller, %zu lost\n",
      letters, seen, letters - std::min(seen, letters));
  std::printf("  CPU %.2f s (%.2f us a byte), wall %.2f s; goal at most 1 s: %s\n", cpuMs / 1000,
              cpuMs * 1000 / kTotal, wallMs / 1000,
              cpuMs <= 1000 && seen >= letters ? "met" : "NOT met");
  run.HangUp();
}

void Row(const char* figure, const char* transport, double floor, double door, const char* unit,
         const std::string& goal, bool met) {
  std::printf("%-44s %-7s %9.3f %9.3f %-3s %7.2fx   %-28s %s\n", figure, transport, floor, door,
              unit, floor > 0 ? door / floor : 0.0, goal.c_str(),
              goal.empty() ? ""
              : met        ? "met"
                           : "NOT met");
}

long PssKib(pid_t pid) {
  return ProcField(pid, "smaps_rollup", "Pss:");
}

// Reads what every door sends for a while, as their callers' terminals would: a line left unread
// fills up, and a door then waits for its caller to take the output. Runs holds Run pointers.
template <typename Runs>
void ReadAllFor(Runs& runs, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<pollfd> fds;
  for (auto& run : runs) fds.push_back({run->LineFd(), POLLIN, 0});
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return;
    if (poll(fds.data(), fds.size(), left) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0) runs[i]->Pump(0);
    }
  }
}

// Reads every line until each has brought text after its from, or the seconds are up: how many
// have not.
int ReadAllUntil(std::vector<std::unique_ptr<Run>>& runs, std::string_view text,
                 const std::vector<size_t>& froms, int seconds) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<bool> seen(runs.size(), false);
  size_t missing = runs.size();
  std::vector<pollfd> fds;
  for (auto& run : runs) fds.push_back({run->LineFd(), POLLIN, 0});
  while (missing > 0 && Clock::now() < end) {
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      runs[i]->Pump(0);
      if (!seen[i] && runs[i]->line.find(text, froms[i]) != std::string::npos) {
        seen[i] = true;
        --missing;
      }
    }
  }
  return static_cast<int>(missing);
}

double CpuOfAllMs(const std::vector<std::unique_ptr<Run>>& runs) {
  double ms = 0;
  for (const auto& run : runs) ms += bench::ProcessCpuMs(run->Pid());
  return ms;
}

// Times the threads of all went to sleep and were woken: context switches they asked for.
double WakeUpsOfAll(const std::vector<std::unique_ptr<Run>>& runs) {
  double n = 0;
  for (const auto& run : runs) {
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(run->Pid()) + "/task", ec)) {
      std::istringstream in(bench::ReadWholeFile(task.path().string() + "/status"));
      for (std::string text; std::getline(in, text);) {
        if (text.rfind("voluntary_ctxt_switches:", 0) == 0)
          n += std::strtod(text.c_str() + 24, nullptr);
      }
    }
  }
  return n;
}

size_t Count(const std::string& text, std::string_view what, size_t from) {
  size_t n = 0;
  for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// What a group of programs did over an idle span at the animated PAUSE.
struct PauseFigures {
  double cpuMs = 0, wakeUps = 0, frames = 0;
  std::vector<size_t> froms;
  void Begin(const std::vector<std::unique_ptr<Run>>& runs) {
    cpuMs = -CpuOfAllMs(runs);
    wakeUps = -WakeUpsOfAll(runs);
    froms.clear();
    for (const auto& run : runs) froms.push_back(run->line.size());
  }
  void End(const std::vector<std::unique_ptr<Run>>& runs) {
    cpuMs += CpuOfAllMs(runs);
    wakeUps += WakeUpsOfAll(runs);
    frames = 0;
    for (size_t i = 0; i < runs.size(); ++i)
      frames += static_cast<double>(Count(runs[i]->line, kPauseFrame, froms[i]));
  }
};

// Spawns n programs at once on sockets (the doors each with their own node's configuration) and
// reads their lines until every one shows its pause: the seconds from the first spawn, or -1.
double StartAll(const Options& options, Program program, const DoorFiles& dir, int n,
                std::vector<std::unique_ptr<Run>>& runs) {
  auto t0 = Clock::now();
  for (int node = 1; node <= n; ++node) {
    runs.push_back(std::make_unique<Run>(options, program, Transport::kSocket, dir, false,
                                         "door" + std::to_string(node) + ".cfg"));
    if (!runs.back()->Started()) {
      std::printf("%s %d did not start\n", Name(program), node);
      return -1;
    }
  }
  // The title is one write, its pause prompt last.
  if (int missing = ReadAllUntil(runs, "PAUSE", std::vector<size_t>(runs.size(), 0), 60);
      missing > 0) {
    std::printf("%d of %d %ss showed no title screen\n", missing, n, Name(program));
    return -1;
  }
  return MsBetween(t0, Clock::now()) / 1000;
}

// Every caller hangs up at once: how many ended with exit code 0, and the ms to the last end.
std::pair<int, double> HangUpAll(std::vector<std::unique_ptr<Run>>& runs) {
  auto t0 = Clock::now();
  for (auto& run : runs) run->CloseLine();
  int clean = 0;
  for (auto& run : runs) clean += run->WaitForEnd() == 0 ? 1 : 0;
  return {clean, MsBetween(t0, Clock::now())};
}

// Many doors at once on sockets, each its own node, and as many floors beside them: how long
// until every one shows its title, the CPU, frames and wake-ups of each group idle together at
// the title's animated pause, then the doors' CPU idle at the menu, their memory, and how they
// all end when every caller hangs up at once.
int ManyDoors(const Options& options) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  DoorFiles dir(true);
  const int n = options.doors;
  std::istringstream example(bench::ReadWholeFile(dir.Dir() + "/DOOR.SYS"));
  std::vector<std::string> dropLines;
  for (std::string text; std::getline(example, text);) dropLines.push_back(text);
  for (int node = 1; node <= n; ++node) {
    std::string drop = dir.Dir() + "/node" + std::to_string(node);
    std::filesystem::create_directory(drop);
    std::ofstream out(drop + "/DOOR.SYS");
    for (size_t i = 0; i < dropLines.size(); ++i)
      out << (i == 3 ? std::to_string(node) + "\r" : dropLines[i]) << "\n";
    std::ofstream(dir.Dir() + "/door" + std::to_string(node) + ".cfg")
        << "GAP\r\n"
        << drop << "\r\nBench BBS\r\nBench Sysop\r\n0\r\n";
  }
  std::printf(
      "door:  %s\nfloor: %s\n%d doors at once on sockets, each its own node, and %d "
      "floors beside them\n\n",
      options.door.c_str(), options.floor.c_str(), n, n);
  std::vector<std::unique_ptr<Run>> doors, floors;
  double doorStartS = StartAll(options, Program::kDoor, dir, n, doors);
  if (doorStartS < 0) return 1;
  double floorStartS = StartAll(options, Program::kFloor, dir, n, floors);
  if (floorStartS < 0) return 1;
  std::printf(
      "start: the first spawned to the last title shown      floor %6.2f s   door %6.2f s\n",
      floorStartS, doorStartS);

  // Both groups at their animated pause together, every line read as a caller's terminal would.
  std::vector<Run*> all;
  for (auto* group : {&doors, &floors}) {
    for (auto& run : *group) all.push_back(run.get());
  }
  const double idleMs = options.idleSeconds * 1000.0;
  ReadAllFor(all, 1);
  PauseFigures pf, pd;
  pf.Begin(floors);
  pd.Begin(doors);
  ReadAllFor(all, options.idleSeconds);
  pf.End(floors);
  pd.End(doors);
  const double goalMs = 5000.0 * options.idleSeconds / 30 * n / 1000;
  const double seconds = options.idleSeconds;
  std::printf("\nat the title's animated PAUSE, idle %d s together      %12s %12s %8s\n",
              options.idleSeconds, "floor", "door", "ratio");
  std::printf(
      "  CPU of all (s)                                      %12.3f %12.3f %7.2fx   "
      "goal at most %.2f s: %s; within a tenth of the floor: %s\n",
      pf.cpuMs / 1000, pd.cpuMs / 1000, pd.cpuMs / pf.cpuMs, goalMs / 1000,
      pd.cpuMs <= goalMs ? "met" : "NOT met", pd.cpuMs <= 1.1 * pf.cpuMs ? "met" : "NOT met");
  std::printf("  share of a core                                     %11.1f%% %11.1f%%\n",
              pf.cpuMs * 100 / idleMs, pd.cpuMs * 100 / idleMs);
  std::printf(
      "  CPU per frame (us)                                  %12.1f %12.1f %7.2fx   "
      "goal at most 15 us: %s; within a tenth of the floor: %s\n",
      pf.cpuMs * 1000 / pf.frames, pd.cpuMs * 1000 / pd.frames,
      (pd.cpuMs / pd.frames) / (pf.cpuMs / pf.frames),
      pd.cpuMs * 1000 / pd.frames <= 15 ? "met" : "NOT met",
      pd.cpuMs / pd.frames <= 1.1 * pf.cpuMs / pf.frames ? "met" : "NOT met");
  std::printf("  frames a second, each                               %12.2f %12.2f\n",
              pf.frames / n / seconds, pd.frames / n / seconds);
  std::printf("  wake-ups a second, each                             %12.2f %12.2f %7.2fx\n",
              pf.wakeUps / n / seconds, pd.wakeUps / n / seconds, pd.wakeUps / pf.wakeUps);

  auto [floorsClean, floorsEndMs] = HangUpAll(floors);
  std::printf(
      "\nhang-up of all floors at the PAUSE: %d of %d ended with exit code 0, the last %.1f "
      "ms after the first line closed\n",
      floorsClean, n, floorsEndMs);
  floors.clear();

  // Every caller presses Enter at once, and every line is read until its menu is there.
  std::vector<size_t> froms;
  for (auto& run : doors) {
    froms.push_back(run->line.size());
    run->CallerTypes("\r");
  }
  if (int missing = ReadAllUntil(doors, kMenuField, froms, 60); missing > 0) {
    std::printf("%d of %d doors did not reach their menu\n", missing, n);
    return 1;
  }
  ReadAllFor(doors, 1);
  double before = CpuOfAllMs(doors);
  ReadAllFor(doors, options.idleSeconds);
  double menuMs = CpuOfAllMs(doors) - before;
  std::vector<double> pss;
  for (auto& run : doors) pss.push_back(static_cast<double>(PssKib(run->Pid())));
  std::printf("CPU of all doors idle %d s at the menu                  %8.3f ms\n",
              options.idleSeconds, menuMs);
  std::printf("PSS of each door at the menu, median                   %8.0f kB\n",
              Percentile(pss, 0.5));

  auto [clean, endMs] = HangUpAll(doors);
  std::printf(
      "hang-up of all doors at the menu: %d of %d ended with exit code 0, the last %.1f ms after "
      "the first line closed; goal all within 100 ms: %s\n",
      clean, n, endMs, clean == n && endMs <= 100 ? "met" : "NOT met");
  return 0;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.rfind("--door=", 0) == 0) {
      o.door = std::filesystem::absolute(a.substr(7)).string();
    } else if (a.rfind("--floor=", 0) == 0) {
      o.floor = std::filesystem::absolute(a.substr(8)).string();
    } else if (a.rfind("--runs=", 0) == 0) {
      o.runs = std::max(1, std::atoi(argv[i] + 7));
    } else if (a.rfind("--keys=", 0) == 0) {
      o.keys = std::max(2, std::atoi(argv[i] + 7));
    } else if (a == "--no-chat") {
      o.chat = false;
    } else if (a.rfind("--doors=", 0) == 0) {
      o.doors = std::max(1, std::atoi(argv[i] + 8));
    } else if (a.rfind("--idle-seconds=", 0) == 0) {
      o.idleSeconds = std::max(1, std::atoi(argv[i] + 15));
    } else {
      std::fprintf(stderr,
                   "usage: side_by_side_bench [--door=PATH] [--floor=PATH] [--runs=N] [--keys=N] "
                   "[--no-chat] [--doors=N [--idle-seconds=S]]\n");
      std::exit(2);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  if (options.doors > 0) return ManyDoors(options);
  DoorFiles files(true);
  std::printf("door:  %s\nfloor: %s\n%d interleaved runs each, %d keys echoed each\n\n",
              options.door.c_str(), options.floor.c_str(), options.runs, options.keys);
  if (std::vector<int> cores = EchoCores(); !cores.empty()) {
    std::printf(
        "the echoed keys: floor, polling floor and door each on cores %d, %d and %d in "
        "turn\n\n",
        cores[0], cores[1], cores[2]);
  }
  const Transport transports[] = {Transport::kPty, Transport::kSocket};
  constexpr double kKib = 1024 / 1e6;
  Figures figures[2][2];  // [transport][program]
  for (int i = 0; i < options.runs; ++i) {
    for (Transport t : transports) {
      Program order[2] = {Program::kFloor, Program::kDoor};
      if (i % 2 == 1) std::swap(order[0], order[1]);
      for (Program p : order) {
        Figures& f = figures[static_cast<int>(t)][static_cast<int>(p)];
        StartOnce(options, p, t, files, f);
        TracedOnce(options, p, t, files, f, false);
        if (i == 0) TracedOnce(options, p, t, files, f, true);
      }
    }
  }
  for (Transport t : transports)
    EchoBoth(options, t, files, figures[static_cast<int>(t)][0], figures[static_cast<int>(t)][1]);

  std::printf("%-44s %-7s %9s %9s %-3s %8s   %-28s %s\n", "figure (median)", "line", "floor",
              "door", "", "ratio", "goal", "");
  for (Transport t : transports) {
    const Figures& fl = figures[static_cast<int>(t)][0];
    const Figures& d = figures[static_cast<int>(t)][1];
    const char* tn = Name(t);
    double a = Percentile(fl.firstByteMs, 0.5), b = Percentile(d.firstByteMs, 0.5);
    Row("spawn to first byte", tn, a, b, "ms", "at most floor + 0.2 ms", b <= a + 0.2);
    a = Percentile(fl.titleMs, 0.5), b = Percentile(d.titleMs, 0.5);
    Row("spawn to full title screen (PAUSE prompt)", tn, a, b, "ms", "at most floor + 3 ms",
        b <= a + 3);
    a = Percentile(fl.execCpuUs, 0.5), b = Percentile(d.execCpuUs, 0.5);
    Row("CPU from exec to the first write", tn, a, b, "us", "at most 1.15x the floor",
        b <= a * 1.15);
    a = Percentile(fl.execFaults, 0.5), b = Percentile(d.execFaults, 0.5);
    Row("minor faults from exec to the first write", tn, a, b, "", "", true);
    a = fl.systemCalls, b = d.systemCalls;
    Row("system calls from exec to the first write", tn, a, b, "", "", true);
    a = Percentile(fl.writes, 0.5), b = Percentile(d.writes, 0.5);
    Row("write calls, spawn to the title's prompt", tn, a, b, "", "at most 3", b <= 3);
    a = Percentile(fl.faults, 0.5), b = Percentile(d.faults, 0.5);
    Row("minor faults, spawn to the title's prompt", tn, a, b, "", "", true);
    a = Percentile(fl.pauseHangUpMs, 0.5), b = Percentile(d.pauseHangUpMs, 0.5);
    Row("hang-up at the animated PAUSE to the exit", tn, a, b, "ms", "at most 5 ms", b <= 5);
    a = Percentile(fl.pauseHangUpMs, 1.0), b = Percentile(d.pauseHangUpMs, 1.0);
    Row("  the same, slowest", tn, a, b, "ms", "at most 5 ms", b <= 5);
    // In MB of a million bytes, the stricter reading of the goal.
    a = Percentile(fl.hwmKib, 0.5) * kKib, b = Percentile(d.hwmKib, 0.5) * kKib;
    Row("peak memory (VmHWM) at the title's prompt", tn, a, b, "MB", "at most 1.45 MB", b <= 1.45);
    a = fl.reasonHwmKib * kKib, b = d.reasonHwmKib * kKib;
    Row("peak memory (VmHWM) after the echo keys", tn, a, b, "MB", "at most 1.9 MB", b <= 1.9);
    a = fl.keyCpuUs, b = d.keyCpuUs;
    Row("CPU per echoed key, idle taken off", tn, a, b, "us", "at most 1.15x the floor",
        b <= a * 1.15);
    a = fl.pollingKeyCpuUs;
    Row("  the same, against the floor polling as the door", tn, a, b, "us", "", true);
    a = Percentile(fl.echoMs, 0.5), b = Percentile(d.echoMs, 0.5);
    Row("caller key to echo, median", tn, a, b, "ms", "at most 1.1x the floor", b <= a * 1.1);
    a = Percentile(fl.echoMs, 0.9), b = Percentile(d.echoMs, 0.9);
    Row("caller key to echo, p90", tn, a, b, "ms", "at most 1.2x the floor", b <= a * 1.2);
  }
  std::printf("\nhang-ups that ended with exit code 0:");
  for (Transport t : transports) {
    for (Program p : {Program::kFloor, Program::kDoor}) {
      const Figures& f = figures[static_cast<int>(t)][static_cast<int>(p)];
      std::printf("  %s on %s %d/%d", Name(p), Name(t), f.cleanEnds, f.hangUps);
    }
  }
  std::printf("\n");
  if (options.chat) ChatCpu(options);
  return 0;
}
