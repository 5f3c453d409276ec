// The runtime directory: where it is, and which directories are refused as not private.
#include "platform/runtime_directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

// Path rules are checked as plain text first, then the privacy check runs on real entries in a
// temporary directory. The three-argument RuntimeDirectoryPath gets every source by hand, so the
// table does not depend on the environment of the run. CheckPrivateDirectory answers with a
// reason, so comparing equal to an empty text means accepted and unequal means refused.
TEST(RuntimeDirectory, NeverInADirectoryThatOthersShare) {
  struct Case {
    const char* xdg;
    const char* runUser;  // empty: the system made none
    const char* home;
    const char* path;
  } cases[] = {
      {"/run/user/1000", "/run/user/1000", "/home/sysop", "/run/user/1000/parleybox"},
      {"/run/user/1000//", "", "", "/run/user/1000/parleybox"},
      {"", "/run/user/1000", "/home/sysop", "/run/user/1000/parleybox"},
      {"", "", "/home/sysop/", "/home/sysop/.local/state/parleybox"},
      {"relative/dir", "", "/home/sysop", "/home/sysop/.local/state/parleybox"},
      {"", "", "relative", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeDirectoryPath(c.xdg, c.runUser, c.home), c.path) << c.xdg << "|" << c.home;
  }
  // A chosen directory is used as it stands, less the trailing slash: no parleybox is added below
  // it.
  EXPECT_EQ(RuntimeDirectoryPath("/srv/bbs/run/"), "/srv/bbs/run") << "--runtime-dir wins";
  // The empty path is what RuntimeDirectoryPath gives when there is no place at all, so it must be
  // refused even with create set.
  EXPECT_NE(CheckPrivateDirectory("", getuid(), true), "");
  EXPECT_EQ(NodeSocketPath("/run/user/1000/parleybox", 3), "/run/user/1000/parleybox/node3.sock");
}

TEST(RuntimeDirectory, MissingIsCreatedPrivateOnlyWhenAsked) {
  test_support::TempWorkingDirectory temp;
  // Under a home, the directories above it may be missing too.
  const std::string dir = (temp.path() / ".local/state/parleybox").string();
  // Has to come before the creating call, since afterwards the directory is no longer missing.
  EXPECT_NE(CheckPrivateDirectory(dir, getuid(), false), "");
  EXPECT_EQ(CheckPrivateDirectory(dir, getuid(), true), "");
  struct stat st {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(CheckPrivateDirectory(dir, getuid(), false), "") << "and is taken as it is after";
}

TEST(RuntimeDirectory, RefusesWhatIsNotAPrivateDirectoryOfTheUser) {
  test_support::TempWorkingDirectory temp;
  const std::string base = temp.path().string();
  mkdir((base + "/loose").c_str(), 0700);
  // mkdir's mode is cut by the umask, chmod's is not, so this sets exactly 0750.
  chmod((base + "/loose").c_str(), 0750);
  mkdir((base + "/good").c_str(), 0700);
  // The target would pass by itself, so being a link is the only ground for refusal.
  symlink((base + "/good").c_str(), (base + "/link").c_str());
  std::ofstream(base + "/file") << "x";
  for (const char* name : {"loose", "link", "file"}) {
    // Refused, and left as it was: nothing is made or changed in its place.
    EXPECT_NE(CheckPrivateDirectory(base + "/" + name, getuid(), true), "") << name;
  }
  struct stat st {};
  lstat((base + "/loose").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // Asking with the next uid stands in for a foreign owner, which would take root to set up.
  EXPECT_NE(CheckPrivateDirectory(base + "/good", getuid() + 1, true).find("another user"),
            std::string::npos);
}

}  // namespace
}  // namespace platform
