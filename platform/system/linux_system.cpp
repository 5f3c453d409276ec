// Linux system services: getenv, child programs spawned and waited for, getcwd/chdir, a seeded
// generator.
#include "platform/system/linux_system.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/system/spawn.hpp"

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
  std::vector<char> arg0(path.begin(), path.end());
  arg0.push_back('\0');
  const char* terminal = programTerminal_.empty() ? nullptr : programTerminal_.c_str();
  char* argv[] = {arg0.data(), nullptr};
  SpawnRequest request;
  request.path = argv[0];
  request.argv = argv;
  // The child makes its own group before its exec, and Spawn returns only once the exec is
  // done, so the group exists for whoever waits for it.
  request.prepare = [foreground, terminal] {
    if (foreground) setpgid(0, 0);
    if (terminal != nullptr) UseTerminal(terminal);
    // From a background group tcsetpgrp would stop the child with SIGTTOU.
    if (foreground && terminal != nullptr) {
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, getpid());
      signal(SIGTTOU, SIG_DFL);
    }
    DefaultSignalsForChild();
  };
  return Spawn(request).pid;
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
