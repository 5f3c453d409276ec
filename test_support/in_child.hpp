// Runs a test body in a forked child, for what must not touch the test process: signals, a
// replaced standard input or output, a door that might hang (the alarm ends it).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_support {

// The body returns 0 on success or a number that says which check failed. The result reads
// "exit N" or "signal N" (an alarm is signal 14: the body hung).
inline std::string InChild(const std::function<int()>& body, unsigned timeoutSeconds = 30) {
  pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    alarm(timeoutSeconds);
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

}  // namespace test_support
