// Spawning: fork (twice for a detached program), exec, and the exec's errno back through a pipe
// that a successful exec closes.
#include "platform/system/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

void WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// In the child, between fork and exec: async-signal-safe calls only.
[[noreturn]] void ExecInChild(const SpawnRequest& request, int report) {
  // Keep the report pipe clear of 0-2, which the preparations may take.
  if (report <= STDERR_FILENO) report = fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (request.prepare) request.prepare();
  if (request.closeOtherDescriptors) {
    if (report > STDERR_FILENO + 1) close_range(STDERR_FILENO + 1, report - 1, 0);
    close_range(report + 1, ~0U, 0);
  }
  if (request.envp != nullptr) {
    execve(request.path, request.argv, request.envp);
  } else {
    execv(request.path, request.argv);
  }
  int error = errno;
  [[maybe_unused]] ssize_t n = write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

Spawned Spawn(const SpawnRequest& request) {
  Spawned result;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    result.error = errno;
    result.failedStep = "pipe";
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (!request.detach) ExecInChild(request, report[1]);
    pid_t program = fork();
    if (program == 0) ExecInChild(request, report[1]);
    if (program < 0) {
      int error = errno;
      [[maybe_unused]] ssize_t n = write(report[1], &error, sizeof error);
    }
    _exit(0);
  }
  int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    result.error = forkError;
    result.failedStep = "fork";
    return result;
  }
  // The middle process of a detached program ends at once, so this wait is short.
  if (request.detach) WaitFor(child);
  int execError = 0;
  ssize_t got = 0;
  pollfd ready{report[0], POLLIN, 0};
  if (request.reportWaitMs < 0 || poll(&ready, 1, request.reportWaitMs) > 0) {
    do {
      got = read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
  }
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    if (!request.detach) WaitFor(child);
    result.error = execError;
    result.failedStep = "exec";
    return result;
  }
  result.pid = request.detach ? 0 : child;
  return result;
}

}  // namespace platform
