// Linux system services: getenv, fork/execv/waitpid, getcwd/chdir, a seeded generator.
#include "platform/system/linux_system.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// In the child, before exec: the door ignores these, and an ignored signal stays ignored
// across exec, so the sysop's shell could not interrupt its own commands.
void DefaultSignalsForChild() {
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child, before exec: a fresh, blocking open of the terminal on 0, 1 and 2, whatever the
// BBS left on the door's own standard descriptors.
void UseTerminal(const char* path) {
  int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return;
  for (int target = 0; target <= 2; ++target) dup2(fd, target);
  if (fd > 2) close(fd);
}

}  // namespace

std::string LinuxSystem::GetEnvironment(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

bool LinuxSystem::RunProgram(const std::string& path) {
  pid_t child = StartProgram(path, false);
  if (child < 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

pid_t LinuxSystem::StartProgram(const std::string& path, bool foreground) {
  if (path.empty()) return -1;
  // The child reports a failed exec through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  std::vector<char> arg0(path.begin(), path.end());
  arg0.push_back('\0');
  const char* terminal = programTerminal_.empty() ? nullptr : programTerminal_.c_str();
  char* argv[] = {arg0.data(), nullptr};
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (child == 0) {
    close(report[0]);
    // Keep the report pipe clear of 0-2, which the terminal is about to take.
    if (report[1] <= 2) report[1] = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    if (foreground) setpgid(0, 0);
    if (terminal != nullptr) UseTerminal(terminal);
    // From a background group tcsetpgrp would stop the child with SIGTTOU.
    if (foreground && terminal != nullptr) {
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
    }
    DefaultSignalsForChild();
    execv(argv[0], argv);
    int error = errno;
    [[maybe_unused]] ssize_t n = write(report[1], &error, sizeof error);
    _exit(127);
  }
  // Both sides set the group, so that it exists whichever runs first.
  if (foreground) setpgid(child, child);
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return child;
}

std::optional<std::string> LinuxSystem::CurrentDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

bool LinuxSystem::ChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

uint32_t LinuxSystem::Random(uint32_t n) {
  if (n == 0) return 0;
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(generator_);
}

void LinuxSystem::Randomize() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::seed_seq seed{static_cast<uint32_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec),
                     static_cast<uint32_t>(getpid()), std::random_device{}()};
  generator_.seed(seed);
}

}  // namespace platform
