// Spawning a program: the exec's failure heard and its child reaped, the door's descriptors kept
// from the program when asked, and the report heard whatever the preparations do with 0-2.
#include "platform/system/spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "test_support/in_child.hpp"

namespace platform {
namespace {

int ExitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Spawn, DescriptorsOfTheDoorReachTheProgramOnlyWhenNotClosed) {
  int held[2];
  ASSERT_EQ(pipe(held), 0);  // inherited across exec unless closed
  const std::string probe = "test -e /proc/self/fd/" + std::to_string(held[0]);
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  std::string script = probe;
  char* argv[] = {sh, dashC, script.data(), nullptr};
  for (bool close : {false, true}) {
    SpawnRequest request;
    request.path = sh;
    request.argv = argv;
    request.closeOtherDescriptors = close;
    Spawned started = Spawn(request);
    ASSERT_GT(started.pid, 0);
    EXPECT_EQ(ExitStatus(started.pid), close ? 1 : 0) << "closeOtherDescriptors " << close;
  }
  ::close(held[0]);
  ::close(held[1]);
}

TEST(Spawn, AFailedExecIsHeardAndItsChildReaped) {
  for (bool detach : {false, true}) {
    // In a process of its own, so that "no child left to reap" means this start's.
    std::string result = test_support::InChild([&] {
      char path[] = "/nonexistent/program";
      char* argv[] = {path, nullptr};
      SpawnRequest request;
      request.path = path;
      request.argv = argv;
      request.detach = detach;
      Spawned started = Spawn(request);
      if (started.pid != -1 || started.error != ENOENT) return 1;
      if (std::string_view(started.failedStep) != "exec") return 2;
      return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 3;
    });
    EXPECT_EQ(result, "exit 0") << "detach " << detach;
  }
}

TEST(Spawn, TheReportIsHeardWhenTheDoorStartedWithoutStandardDescriptors) {
  std::string result = test_support::InChild([] {
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);  // takes 0; the pipe gets 1 and 2
    char path[] = "/nonexistent/program";
    char* argv[] = {path, nullptr};
    SpawnRequest request;
    request.path = path;
    request.argv = argv;
    request.prepare = [devNull] {
      for (int fd = 0; fd <= 2; ++fd) dup2(devNull, fd);
    };
    Spawned started = Spawn(request);
    return started.pid == -1 && started.error == ENOENT ? 0 : 1;
  });
  EXPECT_EQ(result, "exit 0");
}

}  // namespace
}  // namespace platform
