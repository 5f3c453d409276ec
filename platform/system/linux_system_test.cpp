// Linux system services: the environment, child programs, the directory and random numbers.
#include "platform/system/linux_system.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "test_support/pty_pair.hpp"

namespace platform {
namespace {

// Runs LinuxSystem against real child programs, each test in a temporary directory of its own. A
// test writes a shell script there, RunProgram runs it, and the script leaves what it saw in a
// file beside itself, which is complete once RunProgram has waited. Signals, environment and
// working directory belong to the whole test process, so tests that change them put them back.
class LinuxSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pb-system-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement; Linux refuses to exec a file still
    // open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), mode);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  LinuxSystem system_;
};

TEST_F(LinuxSystemTest, EnvironmentIsEmptyWhenUnset) {
  setenv("PB_TEST_COMSPEC", "/bin/ksh", 1);
  EXPECT_EQ(system_.GetEnvironment("PB_TEST_COMSPEC"), "/bin/ksh");
  unsetenv("PB_TEST_COMSPEC");
  EXPECT_EQ(system_.GetEnvironment("PB_TEST_COMSPEC"), "");
}

TEST_F(LinuxSystemTest, ProgramRunsWithItsPathAloneAndIsWaitedFor) {
  std::string path = Script("shell", "echo \"$0 $#\" > \"$(dirname \"$0\")/out\"");
  EXPECT_TRUE(system_.RunProgram(path));
  EXPECT_EQ(Read("out"), path + " 0\n");
}

TEST_F(LinuxSystemTest, ProgramThatCannotStartIsReported) {
  std::string notExecutable = Script("plain", "true", 0644);
  // The empty path is turned down before any spawn; the other three fail at the exec.
  for (const std::string& path : {std::string(), dir_ + "/missing", dir_, notExecutable}) {
    EXPECT_FALSE(system_.RunProgram(path)) << path;
  }
  EXPECT_TRUE(system_.RunProgram("/bin/true"));
  EXPECT_TRUE(system_.RunProgram("/bin/false"));  // it started; its exit code is not asked
}

TEST_F(LinuxSystemTest, ChildGetsTheSignalsTheDoorIgnores) {
  std::string path = Script("signals", "grep SigIgn /proc/$$/status > \"$(dirname \"$0\")/out\"");
  auto oldInt = signal(SIGINT, SIG_IGN);
  auto oldQuit = signal(SIGQUIT, SIG_IGN);
  auto oldPipe = signal(SIGPIPE, SIG_IGN);
  ASSERT_TRUE(system_.RunProgram(path));
  signal(SIGINT, oldInt);
  signal(SIGQUIT, oldQuit);
  signal(SIGPIPE, oldPipe);
  std::string line = Read("out");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  // The mask is hexadecimal with signal n at bit n - 1: SIGINT (2) is 0x2, SIGPIPE (13) is 0x1000.
  unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) {
    EXPECT_EQ(mask & (1ull << (sig - 1)), 0u) << "signal " << sig;
  }
}

TEST_F(LinuxSystemTest, ProgramRunsOnTheSysopsTerminal) {
  test_support::PtyPair pty;
  system_.SetProgramTerminal(pty.Path());
  std::string path =
      Script("where",
             "a=$(readlink /proc/$$/fd/0); b=$(readlink /proc/$$/fd/1); "
             "c=$(readlink /proc/$$/fd/2); echo \"$a $b $c\" > \"$(dirname \"$0\")/out\"");
  ASSERT_TRUE(system_.RunProgram(path));
  EXPECT_EQ(Read("out"), pty.Path() + " " + pty.Path() + " " + pty.Path() + "\n");
}

TEST_F(LinuxSystemTest, DirectoryIsKeptAndGivenBack) {
  auto start = system_.CurrentDirectory();
  ASSERT_TRUE(start);
  ASSERT_TRUE(system_.ChangeDirectory(dir_));
  // getcwd gives a path free of symbolic links, so the expected one is resolved too, in case /tmp
  // is a link.
  char* real = realpath(dir_.c_str(), nullptr);
  EXPECT_EQ(system_.CurrentDirectory(), std::string(real));
  free(real);
  EXPECT_FALSE(system_.ChangeDirectory(dir_ + "/missing"));
  EXPECT_TRUE(system_.ChangeDirectory(*start));
}

TEST_F(LinuxSystemTest, RandomStaysInRange) {
  EXPECT_EQ(system_.Random(0), 0u);
  EXPECT_EQ(system_.Random(1), 0u);
  system_.Randomize();
  std::set<uint32_t> seen;
  // With 1000 even draws, the chance that one of the 26 values never comes up is below one in a
  // million million.
  for (int i = 0; i < 1000; ++i) {
    uint32_t r = system_.Random(26);
    ASSERT_LT(r, 26u);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 26u);
}

}  // namespace
}  // namespace platform
