// Starting the notify program: detached so that init reaps it, exec errors reported back, and
// nothing but its own name on its command line.
#include "platform/system/notify_program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/system/spawn.hpp"

extern char** environ;

namespace platform {

namespace {

// How long the door waits to hear whether the exec worked; the child does nothing before it
// that could take longer.
constexpr int kExecReportMs = 2000;

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// In the program, between fork and exec: only async-signal-safe calls.
void PrepareChild(int devNull, bool keepStderr) {
  setsid();
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  dup2(devNull, STDIN_FILENO);
  dup2(devNull, STDOUT_FILENO);
  if (!keepStderr) dup2(devNull, STDERR_FILENO);
}

}  // namespace

std::vector<std::string> NotifyEnvironment(const std::vector<std::string>& base,
                                           const EnvironmentEntries& variables) {
  std::vector<std::string> env;
  for (const std::string& entry : base) {
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& v : variables) replaced = replaced || v.first == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : variables) {
    std::string entry = name + "=";
    for (char c : value) {
      if (c != '\0') entry += c;
    }
    env.push_back(std::move(entry));
  }
  return env;
}

std::string ResolveProgram(const std::string& program, const std::string& pathVariable) {
  if (program.empty()) return {};
  auto executable = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executable(program) ? program : "";
  std::size_t start = 0;
  while (start <= pathVariable.size()) {
    std::size_t end = pathVariable.find(':', start);
    if (end == std::string::npos) end = pathVariable.size();
    std::string dir = pathVariable.substr(start, end - start);
    // An empty entry is the current directory, as for a shell.
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (executable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

bool StartNotifyProgram(const std::string& program, const EnvironmentEntries& variables,
                        std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  const char* pathVariable = getenv("PATH");
  std::string path = ResolveProgram(program, pathVariable != nullptr ? pathVariable : "");
  if (path.empty()) return fail(program + ": no such executable program");

  // Everything the child needs is made before the fork: the door has threads.
  std::vector<std::string> base;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) base.emplace_back(*e);
  std::vector<std::string> env = NotifyEnvironment(base, variables);
  std::vector<char*> envp;
  envp.reserve(env.size() + 1);
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  bool keepStderr =
      !SameFile(STDERR_FILENO, STDIN_FILENO) && !SameFile(STDERR_FILENO, STDOUT_FILENO);

  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return fail(std::string("/dev/null: ") + strerror(errno));
  SpawnRequest request;
  request.path = path.c_str();
  request.argv = argv;
  request.envp = envp.data();
  request.prepare = [devNull, keepStderr] { PrepareChild(devNull, keepStderr); };
  // The caller's line (a socket handed down, a tty) must not leak into the program.
  request.closeOtherDescriptors = true;
  request.detach = true;
  request.reportWaitMs = kExecReportMs;
  Spawned started = Spawn(request);
  close(devNull);
  if (started.pid >= 0) return true;
  std::string what = std::string_view(started.failedStep) == "exec" ? path : started.failedStep;
  return fail(what + ": " + strerror(started.error));
}

}  // namespace platform
