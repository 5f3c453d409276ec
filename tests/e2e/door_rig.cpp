// The end-to-end rig: ptys, the door's process, and the two screens.
#include "tests/e2e/door_rig.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Runs a door as a child process in a temporary directory and plays both people at it: the sysop
// on a pty, the caller on a pty, a socket pair or an accepted connection. Start sets up the
// descriptors, forks and execs. From then on output is read in Pump, which feeds the screens, so
// they change just while WaitUntil or one of the waits built on it is running. Running collects
// the child's exit, and exitCode_ below zero means it has not been collected. The flood is the one
// part that works in a thread of its own.
void SetSize(int fd) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(fd, TIOCSWINSZ, &ws);
}

// Goes on after a short write and tries again on EINTR and EAGAIN; the latter can happen while a
// flood has the line in non-blocking mode. Any other error drops the rest silently, so typing on a
// closed line does nothing.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

DoorRig::DoorRig() {
  char tmpl[] = "/tmp/parleybox-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array.
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  dir_ = tmpl;
  signal(SIGPIPE, SIG_IGN);  // a write to a socket line that the door has closed
}

DoorRig::~DoorRig() {
  // Comes first because the thread uses this object, and destroying a std::thread that is still
  // joinable ends the program.
  StopFlood();
  // Once the exit has been collected the pid may belong to another process, so it is killed just
  // while exitCode_ is negative. The waitpid keeps a zombie from staying behind.
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd :
       {consoleMaster_, consoleSlave_, lineMaster_, lineSlave_, listenFd_, parentLineFd_}) {
    if (fd >= 0) close(fd);
  }
  std::error_code ec;
  // The error_code form reports a failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(dir_, ec);
}

void DoorRig::WriteFile(const std::string& name, std::string_view content) const {
  std::ofstream out(dir_ + "/" + name, std::ios::binary);
  out << content;
}

// A file that is missing reads as an empty string, so stderrText works before the door has
// started.
std::string DoorRig::ReadFile(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string DoorRig::stderrText() const {
  return ReadFile("stderr.txt");
}

// Five CRLF lines, told apart by their place. The second names the rig's directory, where the drop
// files are written too.
void DoorRig::WriteConfig(const std::string& bbsType, int32_t lockedRate) const {
  WriteFile("door.cfg", bbsType + "\r\n" + dir_ + "\r\nRig BBS\r\nRig Sysop\r\n" +
                            std::to_string(lockedRate) + "\r\n");
}

void DoorRig::WriteDoorSys(const std::string& name, int securityLevel, bool ansi,
                           int32_t rate) const {
  // The 52 lines a door of this kind reads, with the caller's details where they belong.
  std::vector<std::string> lines = {"COM1:",
                                    std::to_string(rate),
                                    "8",
                                    "1",
                                    std::to_string(rate),
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    name,
                                    "Springfield",
                                    "555-1234",
                                    "555-1234",
                                    "secret",
                                    std::to_string(securityLevel),
                                    "10",
                                    "12/22/26",
                                    "3600",
                                    "60",
                                    ansi ? "GR" : "NG",
                                    "23",
                                    "Y",
                                    "",
                                    "",
                                    "",
                                    "1",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "",
                                    "",
                                    "",
                                    name,
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    "",
                                    ""};
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  WriteFile("DOOR.SYS", text);
}

void DoorRig::WriteDoor32Sys(int commType, int handle, const std::string& name, int securityLevel,
                             int emulation, int32_t rate) const {
  WriteFile("DOOR32.SYS", std::to_string(commType) + "\r\n" + std::to_string(handle) + "\r\n" +
                              std::to_string(rate) + "\r\nRig BBS 1.0\r\n7\r\n" + name + "\r\n" +
                              name + "\r\n" + std::to_string(securityLevel) + "\r\n60\r\n" +
                              std::to_string(emulation) + "\r\n1\r\n");
}

// The port in `a` is left at 0, so the kernel picks a free one and getsockname reads it back. A
// later call finds the listener open and gives the same port again.
int DoorRig::ListenPort() {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (listenFd_ < 0) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listenFd_, 1) != 0)
      throw std::runtime_error("listen");
  }
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

std::string DoorRig::ListenPath() {
  const std::string path = dir_ + "/node1.sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // A rig has one listener at most. A path as long as sun_path is refused as well, since the zero
  // byte that ends it needs room; the zeroed struct supplies that byte.
  if (listenFd_ >= 0 || path.size() >= sizeof a.sun_path) throw std::runtime_error("listen path");
  path.copy(a.sun_path, path.size());
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listenFd_, 1) != 0)
    throw std::runtime_error("listen path");
  return path;
}

void DoorRig::Start(const DoorOptions& options) {
  int consoleSlave = -1;
  if (options.sysopTerminal) {
    if (openpty(&consoleMaster_, &consoleSlave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty console");
    // Set before the fork, so the door finds 80 by 25 from its first look at the terminal.
    SetSize(consoleMaster_);
  }
  std::string linePath;
  if (options.line == CallerLine::kSocket) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      throw std::runtime_error("socketpair");
    lineMaster_ = sv[0];
    lineSlave_ = sv[1];
  } else if (options.line == CallerLine::kConnect) {
    // Only the listener is needed now: lineMaster_ stays at -1 until Pump accepts the door's
    // connection.
    if (listenFd_ < 0) ListenPort();
  } else if (options.line != CallerLine::kNone) {
    if (openpty(&lineMaster_, &lineSlave_, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty line");
    // The door gets the slave's path in its --com option and opens the line itself.
    linePath = ttyname(lineSlave_);
  }
  std::vector<std::string> args = {PARLEYBOX_BINARY};
  for (const std::string& a : options.args) args.push_back(a);
  if (options.line == CallerLine::kCom1) {
    args.push_back("--com" + std::to_string(options.comPort) + "=" + linePath);
  }
  if (options.line == CallerLine::kStdio) args.push_back("--stdio");
  wwivStdioPump_ = options.wwivStdioPump && options.line == CallerLine::kStdio;

  // The kept line's modes as the parent left them, read before the door can change them.
  if (options.parentKeepsLine && options.line == CallerLine::kStdio && lineSlave_ >= 0 &&
      tcgetattr(lineSlave_, &parentLineModes_) != 0) {
    throw std::runtime_error("tcgetattr line");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // A new session has no controlling terminal, which TIOCSCTTY needs in order to make the
    // sysop's pty the controlling one.
    setsid();
    // 120 stands for a failed chdir and 127 for a failed exec, so a test can tell them apart by
    // the exit code.
    if (chdir(dir_.c_str()) != 0) _exit(120);
    int err = open((dir_ + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (consoleSlave >= 0) {
      ioctl(consoleSlave, TIOCSCTTY, 0);
      dup2(consoleSlave, 0);
      dup2(consoleSlave, 1);
    } else {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
    }
    // Comes after the console's dup2 calls and replaces them on 0 and 1. The sysop's pty remains
    // the controlling terminal, so it can still be opened as /dev/tty.
    if (options.line == CallerLine::kStdio) {
      dup2(lineSlave_, 0);
      dup2(lineSlave_, 1);
    }
    switch (options.standardError) {
      case StandardError::kFile:
        dup2(err, 2);
        break;
      case StandardError::kCallerLine:
        dup2(lineSlave_, 2);
        break;
      case StandardError::kSysopTerminal:
        dup2(consoleSlave, 2);
        break;
    }
    int firstToClose = 3;
    if (options.line == CallerLine::kSocket) {
      dup2(lineSlave_, kDoorSocketFd);  // inherited: dup2 clears close-on-exec
      firstToClose = kDoorSocketFd + 1;
    }
    // The pty masters would otherwise be inherited, and a copy held by the door itself would keep
    // its terminals from hanging up when the rig closes them.
    for (int fd = firstToClose; fd < 256; ++fd) close(fd);
    setenv("TERM", "xterm-256color", 1);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    // The web console keeps its sessions there; never in the home of whoever runs the tests.
    setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    // Set last, so a test's own value wins over the defaults above.
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // This process leads its session, and a session leader can't move to another process group. A
    // second fork gives the door a group that can be stopped and continued like a shell's job.
    if (options.jobControl && options.sysopTerminal) {
      pid_t job = fork();
      if (job == 0) {
        // The job's own group, in the terminal's foreground before the door looks at it.
        setpgid(0, 0);
        // tcsetpgrp from a group in the background raises SIGTTOU, which would stop the job here.
        // The default is put back before the exec because an ignored signal stays ignored across
        // it.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        execv(argv[0], argv.data());
        _exit(127);
      }
      // The "shell": waits for its job and passes on how it ended.
      int status = 0;
      while (job > 0 && waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      // Follows the shell's custom: a job ended by SIGTERM, 15, gives 143.
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The rig keeps the terminal's other end to read its modes after the run.
  consoleSlave_ = consoleSlave;
  // The door opens its side of the line by name; the rig's copy would hide a hang-up.
  if ((options.line == CallerLine::kStdio || options.line == CallerLine::kSocket) &&
      lineSlave_ >= 0) {
    // With parentKeepsLine the descriptor moves to parentLineFd_ and stays open until the
    // destructor. lineSlave_ becomes -1 either way, so nothing closes the same number twice.
    if (options.parentKeepsLine && options.line == CallerLine::kStdio) {
      parentLineFd_ = lineSlave_;
    } else {
      close(lineSlave_);
    }
    lineSlave_ = -1;
  }
}

void DoorRig::SysopTypes(std::string_view bytes) {
  WriteAll(consoleMaster_, bytes);
}
void DoorRig::CallerTypes(std::string_view bytes) {
  if (!wwivStdioPump_) return WriteAll(lineMaster_, bytes);
  std::string passed;
  for (char c : bytes) {
    // Each 0xFF is dropped with the two bytes after it: `a FF FB 01 b` reaches the door as `ab`.
    // The count is a member, so a sequence split over two calls is still dropped whole.
    if (pumpDrops_ > 0) {
      --pumpDrops_;
    } else if (static_cast<uint8_t>(c) == 0xFF) {
      pumpDrops_ = 2;
    } else {
      passed += c;
    }
  }
  WriteAll(lineMaster_, passed);
}

// Takes the telnet commands out of what the door sent: FF FB 01 41 shows as "A". The state is kept
// in telnet_ between calls, because a read can end in the middle of a command.
std::string DoorRig::CallerShows(std::string_view bytes) {
  if (!callerSpeaksTelnet) return std::string(bytes);
  constexpr uint8_t kIac = 0xFF, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
  std::string shown;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    switch (telnet_) {
      case TelnetState::kData:
        if (b == kIac) {
          telnet_ = TelnetState::kIac;
        } else {
          shown += c;
        }
        break;
      case TelnetState::kIac:
        telnet_ = TelnetState::kData;  // IAC IAC, or a two-byte command
        if (b == kIac) shown += c;
        // The range is 251 to 254, the commands that carry one option byte. A second 255 falls
        // outside it and has just been shown as a single data byte.
        if (b >= kWill && b <= kDont) telnet_ = TelnetState::kOption;
        if (b == kSb) telnet_ = TelnetState::kSub;
        break;
      case TelnetState::kOption:
        telnet_ = TelnetState::kData;
        break;
      case TelnetState::kSub:
        if (b == kIac) telnet_ = TelnetState::kSubIac;
        break;
      case TelnetState::kSubIac:
        // Inside a subnegotiation only IAC SE ends it; IAC with any other byte goes back to
        // skipping.
        telnet_ = b == kSe ? TelnetState::kData : TelnetState::kSub;
        break;
    }
  }
  return shown;
}

void DoorRig::StartFlood(std::string bytes) {
  // The old thread must be joined first: assigning to a std::thread that is still joinable ends
  // the program.
  StopFlood();
  if (lineMaster_ < 0 || bytes.empty()) return;
  // A copy of its own, so a hang-up that closes the rig's descriptor meanwhile ends the thread.
  int fd = fcntl(lineMaster_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  // Never blocked in a write: the thread looks at its stop flag at least every 50 ms.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  flooding_ = true;
  flood_ = std::thread([this, fd, bytes = std::move(bytes)] {
    while (flooding_) {
      pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, 50) < 0 && errno != EINTR) break;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
      if (!(p.revents & POLLOUT)) continue;
      ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      // A pty is no socket, so send fails with ENOTSOCK and write takes over. A short write is not
      // continued: the next round starts at the first byte again.
      if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    // A duplicated descriptor shares its status flags with the original, so the flood made
    // lineMaster_ non-blocking as well. This gives the line back its blocking writes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    close(fd);
  });
}

// The flag goes down before the join, or the thread would not end. Without a flood running it does
// nothing.
void DoorRig::StopFlood() {
  flooding_ = false;
  if (flood_.joinable()) flood_.join();
}

// n goes from 1 to 10. The empty entry at 0 lets the key's number be the index: F7 sends ESC [18~
// and F10 ESC [21~.
void DoorRig::SysopPressesF(int n) {
  static const char* kKeys[] = {"",         "\x1bOP",   "\x1bOQ",   "\x1bOR",
                                "\x1bOS",   "\x1b[15~", "\x1b[17~", "\x1b[18~",
                                "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  SysopTypes(kKeys[n]);
}
void DoorRig::SysopPressesHome() {
  SysopTypes("\x1b[H");
}
void DoorRig::SysopPressesAltD() {
  // Two literals, because in "\x1bd" the d would be read as one more hex digit.
  SysopTypes(
      "\x1b"
      "d");
}

// Both descriptors become -1, so Pump stops reading the line and a second call does nothing. If
// the rig has a listener, the next Pump looks for a new connection.
void DoorRig::HangUp() {
  if (lineSlave_ >= 0) {
    close(lineSlave_);
    lineSlave_ = -1;
  }
  if (lineMaster_ >= 0) {
    close(lineMaster_);
    lineMaster_ = -1;
  }
}

// Goes to the process Start forked. With jobControl that is the waiting "shell", and SignalJob
// reaches the door.
void DoorRig::SendSignal(int sig) {
  if (pid_ > 0 && exitCode_ < 0) kill(pid_, sig);
}

// Afterwards sysopTerminalRaw and sysopTerminalRestored both give false, as there are no modes
// left to read.
void DoorRig::CloseSysopTerminal() {
  // Closing the master hangs up the terminal for everyone who holds it, the rig's copy too.
  for (int* fd : {&consoleMaster_, &consoleSlave_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void DoorRig::SignalJob(int sig) {
  pid_t group = consoleMaster_ >= 0 ? tcgetpgrp(consoleMaster_) : -1;
  // The minus sends it to the whole foreground group. The check keeps out 0, with which kill would
  // hit the rig's own group.
  if (group > 0) kill(-group, sig);
}

// The group's id is also the pid of its leader, so /proc has its state. Without a group the file
// does not open and the answer is false.
bool DoorRig::JobStopped() const {
  pid_t group = consoleMaster_ >= 0 ? tcgetpgrp(consoleMaster_) : -1;
  std::ifstream in("/proc/" + std::to_string(group) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // pid (comm) state ...: the state follows the last ')'.
  std::size_t close = stat.rfind(')');
  // In "4711 (door) T 1" the state stands two past the parenthesis. Searching from the end copes
  // with a process name that holds a ')' itself.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

void DoorRig::Pump(int timeoutMs) {
  if (listenFd_ >= 0 && lineMaster_ < 0) {
    // The door has not connected yet: take its connection as the caller's line.
    pollfd p = {listenFd_, POLLIN, 0};
    if (poll(&p, 1, 0) == 1) lineMaster_ = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  pollfd fds[2];
  int n = 0;
  int consoleIndex = -1, lineIndex = -1;
  if (consoleMaster_ >= 0) {
    consoleIndex = n;
    fds[n++] = {consoleMaster_, POLLIN, 0};
  }
  // With callerReads off the line is left unread, so the door's output piles up as with a caller
  // who has stopped reading.
  if (lineMaster_ >= 0 && callerReads) {
    lineIndex = n;
    fds[n++] = {lineMaster_, POLLIN, 0};
  }
  if (n == 0) {
    // Sleeps for the time poll would have taken, so that WaitUntil does not spin.
    usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return;
  }
  if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return;
  char buf[8192];
  // POLLHUP is read too, since bytes written before the close may still be waiting. Once they are
  // gone poll returns at once each time, hence the short sleep.
  if (consoleIndex >= 0 && (fds[consoleIndex].revents & (POLLIN | POLLHUP))) {
    ssize_t got = read(consoleMaster_, buf, sizeof buf);
    if (got > 0) {
      sysopBytes.append(buf, static_cast<size_t>(got));
      sysop.Feed(std::string_view(buf, static_cast<size_t>(got)));
    } else if (fds[consoleIndex].revents & POLLHUP) {
      usleep(10000);  // the door has closed its terminal; wait for the exit
    }
  }
  if (lineIndex >= 0 && (fds[lineIndex].revents & (POLLIN | POLLHUP))) {
    ssize_t got = read(lineMaster_, buf, sizeof buf);
    if (got > 0) {
      // The raw bytes are kept with their telnet commands; both screens get the text without them.
      callerBytes.append(buf, static_cast<size_t>(got));
      std::string shown = CallerShows(std::string_view(buf, static_cast<size_t>(got)));
      caller.Feed(shown);
      utf8Caller.Feed(shown);
    } else if (fds[lineIndex].revents & POLLHUP) {
      usleep(10000);
    }
  }
}

// Does not wait. The call that finds the child ended collects it and stores its exit code, 128
// plus the signal if one killed it, so SIGKILL gives 137. Later calls answer from exitCode_.
bool DoorRig::Running() {
  if (pid_ <= 0 || exitCode_ >= 0) return false;
  int status = 0;
  rusage usage{};
  pid_t r = wait4(pid_, &status, WNOHANG, &usage);
  if (r == pid_) {
    peakMemoryKib_ = usage.ru_maxrss;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// The condition is tested before the clock, so it is tried at least once even with 0 seconds, and
// once more after the last Pump.
bool DoorRig::WaitUntil(const std::function<bool()>& condition, double seconds) {
  auto end = std::chrono::steady_clock::now() +
             std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump(20);
  }
}

bool DoorRig::WaitForSysop(std::string_view text, double seconds) {
  return WaitUntil([&] { return sysop.Contains(text); }, seconds);
}

bool DoorRig::WaitForCaller(std::string_view text, double seconds) {
  return WaitUntil([&] { return caller.Contains(text); }, seconds);
}

bool DoorRig::WaitForPausePrompt(double seconds) {
  return WaitUntil([&] { return caller.ContainsAnyCase("PAUSE"); }, seconds);
}

// If the time runs out the result is still negative, which no exit code can be.
int DoorRig::WaitForExit(double seconds) {
  WaitUntil([&] { return !Running(); }, seconds);
  // Whatever the door wrote last is still in the ptys.
  for (int i = 0; i < 5; ++i) Pump(10);
  return exitCode_;
}

std::string DoorRig::Describe() const {
  return "--- sysop's screen ---\n" + sysop.Dump() + "--- caller's screen ---\n" + caller.Dump() +
         "--- stderr ---\n" + stderrText();
}

// Columns and rows count from 1 and toRow is included. Characters and attributes must both agree;
// an empty string means the screens match over those rows.
std::string DoorRig::FirstDifference(int fromRow, int toRow) const {
  for (int y = fromRow; y <= toRow; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if (sysop.CharAt(x, y) != caller.CharAt(x, y) || sysop.AttrAt(x, y) != caller.AttrAt(x, y)) {
        std::ostringstream os;
        os << "cell (" << x << "," << y << "): sysop '" << sysop.CharAt(x, y) << "' attr "
           << int(sysop.AttrAt(x, y)) << ", caller '" << caller.CharAt(x, y) << "' attr "
           << int(caller.AttrAt(x, y));
        return os.str();
      }
    }
  }
  return "";
}

// Raw means echo, line mode and signal keys are all off, and sysopTerminalRestored wants all three
// on. With just some of them set, both give false.
bool DoorRig::sysopTerminalRaw() const {
  termios t{};
  if (consoleSlave_ < 0 || tcgetattr(consoleSlave_, &t) != 0) return false;
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0;
}

bool DoorRig::sysopTerminalRestored() const {
  // After the run the terminal is back in its normal line mode with echo.
  termios t{};
  if (consoleSlave_ < 0 || tcgetattr(consoleSlave_, &t) != 0) return false;
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == (ECHO | ICANON | ISIG);
}

}  // namespace e2e
