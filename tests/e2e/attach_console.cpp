// The attach console of the end-to-end tests: a pty, the program's process, and its screen.
#include "tests/e2e/attach_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace e2e {

// Starts the program on the slave side of a new pty. The parent keeps the master, which Types
// writes and Pump reads, and the pid, which Running or the destructor reaps.
AttachConsole::AttachConsole(const std::vector<std::string>& args, const std::string& runtimeDir,
                             int rows)
    : screen(rows, 80, Charset::kUtf8) {
  int slave = -1;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = 80;
  if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  std::vector<std::string> argv_strings = {PARLEYBOX_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // The child must not hold the master or other descriptors of the test process; 0 to 2 are
    // already the pty.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    setenv("TERM", "xterm-256color", 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and WaitForExit then returns 127.
    _exit(127);
  }
  close(slave);
}

AttachConsole::~AttachConsole() {
  // A negative exitCode_ means the child is not reaped yet, so pid_ still names it and can be
  // signalled.
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void AttachConsole::Types(std::string_view text) {
  while (!text.empty()) {
    // A write may take only part of the text; the loop sends the rest.
    ssize_t n = write(master_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// n runs from 1 to 10; entry 0 is a filler that sends nothing.
void AttachConsole::PressesF(int n) {
  static const char* kKeys[] = {"",         "\x1bOP",   "\x1bOQ",   "\x1bOR",
                                "\x1bOS",   "\x1b[15~", "\x1b[17~", "\x1b[18~",
                                "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  Types(kKeys[n]);
}

void AttachConsole::Pump(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return;
  char buf[8192];
  // One read per call, at most 8192 bytes; the rest waits for the next Pump. An end or error adds
  // nothing.
  ssize_t got = read(master_, buf, sizeof buf);
  if (got > 0) {
    bytes.append(buf, static_cast<size_t>(got));
    screen.Feed(std::string_view(buf, static_cast<size_t>(got)));
  }
}

bool AttachConsole::Running() {
  if (pid_ <= 0 || exitCode_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // Reaping works once, so the result is kept for later calls. Death by a signal reads as 128
    // plus its number: SIGKILL gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

bool AttachConsole::WaitUntil(DoorRig& rig, const std::function<bool()>& condition,
                              double seconds) {
  return rig.WaitUntil(
      [&] {
        // A zero timeout keeps this console from holding up the rig's own loop.
        Pump(0);
        return condition();
      },
      seconds);
}

bool AttachConsole::WaitFor(DoorRig& rig, std::string_view text, double seconds) {
  return WaitUntil(
      rig, [&] { return screen.Contains(text); }, seconds);
}

int AttachConsole::WaitForExit(DoorRig& rig, double seconds) {
  WaitUntil(
      rig, [&] { return !Running(); }, seconds);
  // Output written just before the exit can still sit in the pty, so up to five more reads collect
  // it for the screen.
  for (int i = 0; i < 5; ++i) Pump(10);
  return exitCode_;
}

}  // namespace e2e
