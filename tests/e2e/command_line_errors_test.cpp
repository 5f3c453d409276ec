// What the program says about its arguments outside a call: a control byte typed into an option
// (an address, a file or directory name) is shown escaped, and never reaches the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/error_report.hpp"

namespace e2e {
namespace {

// Runs the built program with the arguments; gives what it wrote on standard output and error
// up to its end, or until `until` shows up (then it is ended).
std::string RunProgram(const std::vector<std::string>& args, const std::string& dir,
                       const std::string& until = "") {
  int out[2];
  if (pipe(out) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    close(out[0]);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(PARLEYBOX_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!until.empty() && text.find(until) != std::string::npos) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return text;
}

TEST(CommandLineErrors, ControlBytesInOptionsAreShownEscaped) {
  const std::string dir =
      std::filesystem::temp_directory_path() / ("parleybox-args-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir + "/rt");
  chmod((dir + "/rt").c_str(), 0700);
  const std::string open = dir + "/open\x1b[2J";
  std::filesystem::create_directories(open);
  chmod(open.c_str(), 0777);
  const std::string token = "--web-token-file=" + dir + "/token";
  const std::string runtime = "--runtime-dir=" + dir + "/rt";

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string shown;
    std::string until = "";
  };
  const std::vector<Case> cases = {
      {"an address", {"--web=10.1.2.3\x1b[2J:8080", token, runtime}, "10.1.2.3\\x1b[2J"},
      {"a port", {"--web=80\x07", token, runtime}, "80\\x07"},
      {"a certificate",
       {"--web=127.0.0.1:0", "--web-cert=" + dir + "/c\x1b[2J", "--web-key=" + dir + "/k", token,
        runtime},
       "/c\\x1b[2J"},
      {"the runtime directory of --attach", {"--attach", "--runtime-dir=" + open}, "open\\x1b[2J"},
      {"the runtime directory of --web",
       {"--web=127.0.0.1:0", token, "--runtime-dir=" + open},
       "open\\x1b[2J"},
      {"the new token's file",
       {"--web=127.0.0.1:0", "--web-token-file=" + dir + "/t\x1b]0;x\x07", runtime},
       "/t\\x1b]0;x\\x07.",
       "Log in at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = RunProgram(c.args, dir, c.until);
    // Shown as the program should have, so that a failure does not clear this terminal too.
    const std::string seen = platform::EscapeControlBytes(text);
    EXPECT_NE(text.find(c.shown), std::string::npos) << seen;
    for (char ch : text) {
      const auto b = static_cast<unsigned char>(ch);
      EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F) << "a raw control byte in: " << seen;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace e2e
