// Where the door's messages go: standard error unless it is the caller's line or the terminal of
// the door's screen, and every sink in any case. Each case runs in a child with its own
// standard error.
#include "platform/system/diagnostics.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support/in_child.hpp"
#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

// Standard error onto the device; the sink's messages are counted.
struct Routed {
  std::vector<std::string> sunk;
  explicit Routed(int fd) {
    dup2(fd, STDERR_FILENO);
    ResetDiagnostics();
    AddDiagnosticSink([this](std::string_view m) { sunk.emplace_back(m); });
  }
};

TEST(Diagnostics, NeverOnTheCallersLineHoweverItWasNamed) {
  for (bool byPath : {true, false}) {
    test_support::PtyPair line;
    std::string result = test_support::InChild([&] {
      int fd = open(line.Path().c_str(), O_RDWR | O_NOCTTY);
      Routed routed(fd);
      if (byPath) {
        MarkCallerLine(line.Path());
      } else {
        MarkCallerLine(open(line.Path().c_str(), O_RDWR | O_NOCTTY));  // another open of it
      }
      MarkCallStarted();  // a page's notify program fails during the call
      Diagnostic("--notify: /nowhere: no such executable program");
      return routed.sunk ==
                     std::vector<std::string>{
                         "--notify: /nowhere: no such executable "
                         "program"}
                 ? 0
                 : 1;
    });
    EXPECT_EQ(result, "exit 0") << byPath;
    EXPECT_EQ(line.Received(), "") << (byPath ? "marked by its path" : "marked by a descriptor");
  }
}

TEST(Diagnostics, OnStandardErrorWhenThatIsNeitherTheLineNorTheDoorsScreen) {
  test_support::PtyPair line;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::string result = test_support::InChild([&] {
    Routed routed(pipeFds[1]);
    MarkCallerLine(line.Path());
    SetScreenOnTerminal(true);  // the door's screen is somewhere, but not on this pipe
    Diagnostic("node 1: taken by /tmp/a\x1b[2J");  // a path as a command line gave it
    return routed.sunk == std::vector<std::string>{"node 1: taken by /tmp/a\x1b[2J"} ? 0 : 1;
  });
  EXPECT_EQ(result, "exit 0");
  close(pipeFds[1]);
  char buffer[256] = {};
  ssize_t n = read(pipeFds[0], buffer, sizeof buffer - 1);
  close(pipeFds[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
            "parleybox: node 1: taken by /tmp/a\\x1b[2J\n")
      << "shown escaped, and to the sinks as it is";
}

// While the door's screen is on it, the sysop's terminal gets nothing; what the screen did not
// show comes once the terminal is given back.
TEST(Diagnostics, NotOnTheSysopsTerminalWhileTheDoorsScreenIsOnIt) {
  test_support::PtyPair terminal;
  std::string result = test_support::InChild([&] {
    setsid();
    int fd = open(terminal.Path().c_str(), O_RDWR);
    ioctl(fd, TIOCSCTTY, 0);
    Routed routed(fd);
    SetScreenOnTerminal(true);
    Diagnostic("Runtime error 5: access denied on PrlyBox.Dat", LocalCopy::kOnTheLocalScreen);
    Diagnostic("the speaker \"alsa\" cannot be used");  // the screen does not show this one
    if (routed.sunk.size() != 2) return 1;
    SetScreenOnTerminal(false);  // the screen is given back: what waited goes under it
    Diagnostic("internal error: after the run");
    return routed.sunk.size() == 3 ? 0 : 2;
  });
  EXPECT_EQ(result, "exit 0");
  EXPECT_EQ(terminal.Received(),
            "parleybox: the speaker \"alsa\" cannot be used\r\n"
            "parleybox: internal error: after the run\r\n");
}

// Standard error is the caller's line and the system log is not there: a message of start-up
// that no log file keeps goes to standard error, since the call has not begun; nothing does
// once it has, or where the system log or a log file takes it.
TEST(Diagnostics, WithoutASystemLogAMessageOfStartUpReachesStandardError) {
  struct Case {
    const char* name;
    bool systemLog;
    SinkKeeps sink;
    bool callStarted;
    bool onStandardError;
  };
  const std::vector<Case> cases = {
      {"before the call", false, SinkKeeps::kShowsOnly, false, true},
      {"kept by a log file", false, SinkKeeps::kEveryMessage, false, false},
      {"once the call has begun", false, SinkKeeps::kShowsOnly, true, false},
      {"with a system log", true, SinkKeeps::kShowsOnly, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PtyPair line;
    char socketDir[] = "/tmp/parleybox-syslog-XXXXXX";
    ASSERT_NE(mkdtemp(socketDir), nullptr);
    const std::string socketPath = std::string(socketDir) + "/log";
    std::string result = test_support::InChild([&] {
      int fd = open(line.Path().c_str(), O_RDWR | O_NOCTTY);
      dup2(fd, STDERR_FILENO);
      ResetDiagnostics();
      AddDiagnosticSink([](std::string_view) {}, c.sink);
      MarkCallerLine(fd);
      if (c.systemLog) {
        int log = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
      }
      SetSystemLogSocket(socketPath);
      if (c.callStarted) MarkCallStarted();
      Diagnostic("Error in configuration file 'door.cfg'!", LocalCopy::kOnTheLocalScreen);
      return 0;
    });
    EXPECT_EQ(result, "exit 0");
    EXPECT_EQ(line.Received(),
              c.onStandardError ? "parleybox: Error in configuration file 'door.cfg'!\r\n" : "");
    unlink(socketPath.c_str());
    rmdir(socketDir);
  }
}

}  // namespace
}  // namespace platform
