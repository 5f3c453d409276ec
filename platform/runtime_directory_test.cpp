// The runtime directory: where it is, and which directories are refused as not private.
#include "platform/runtime_directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

TEST(RuntimeDirectory, PathFromTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* path;
  } cases[] = {
      {"/run/user/1000", "/run/user/1000/parleybox"},
      {"/run/user/1000//", "/run/user/1000/parleybox"},
      {"", "/tmp/parleybox-1000"},
      {"relative/dir", "/tmp/parleybox-1000"},  // not valid as XDG_RUNTIME_DIR
  };
  for (const Case& c : cases) EXPECT_EQ(RuntimeDirectoryPath(c.xdg, 1000), c.path) << c.xdg;
  EXPECT_EQ(NodeSocketPath("/run/user/1000/parleybox", 3), "/run/user/1000/parleybox/node3.sock");
}

TEST(RuntimeDirectory, MissingIsCreatedPrivateOnlyWhenAsked) {
  test_support::TempWorkingDirectory temp;
  const std::string dir = (temp.path() / "parleybox").string();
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
  chmod((base + "/loose").c_str(), 0750);
  mkdir((base + "/good").c_str(), 0700);
  symlink((base + "/good").c_str(), (base + "/link").c_str());
  std::ofstream(base + "/file") << "x";
  for (const char* name : {"loose", "link", "file"}) {
    // Refused, and left as it was: nothing is made or changed in its place.
    EXPECT_NE(CheckPrivateDirectory(base + "/" + name, getuid(), true), "") << name;
  }
  struct stat st {};
  lstat((base + "/loose").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_NE(CheckPrivateDirectory(base + "/good", getuid() + 1, true).find("another user"),
            std::string::npos);
}

}  // namespace
}  // namespace platform
