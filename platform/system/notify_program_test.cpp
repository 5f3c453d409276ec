// The notify program: its environment, finding it, and a real start that passes the caller's
// text through unchanged with no shell in between.
#include "platform/system/notify_program.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

TEST(NotifyProgram, EnvironmentReplacesTheVariablesAndDropsNul) {
  std::vector<std::string> env = NotifyEnvironment(
      {"PATH=/bin", "PARLEYBOX_REASON=stale", "HOME=/root"},
      {{"PARLEYBOX_NODE", "2"}, {"PARLEYBOX_REASON", std::string("a\0b;$(x)", 8)}});
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/bin", "HOME=/root", "PARLEYBOX_NODE=2",
                                           "PARLEYBOX_REASON=ab;$(x)"}));
}

TEST(NotifyProgram, ResolvesLikeAShellWithoutOne) {
  test_support::TempWorkingDirectory temp;
  const std::string dir = temp.path().string();
  std::ofstream(dir + "/page-me") << "#!/bin/sh\n";
  std::ofstream(dir + "/not-executable") << "#!/bin/sh\n";
  chmod((dir + "/page-me").c_str(), 0700);
  EXPECT_EQ(ResolveProgram("page-me", "/nonexistent:" + dir), dir + "/page-me");
  EXPECT_EQ(ResolveProgram(dir + "/page-me", ""), dir + "/page-me");
  EXPECT_EQ(ResolveProgram("not-executable", dir), "");
  EXPECT_EQ(ResolveProgram("page-me", "/nonexistent"), "");
  EXPECT_EQ(ResolveProgram(dir, ""), "") << "a directory is not a program";
  EXPECT_EQ(ResolveProgram("", dir), "");
}

std::string ReadWhenThere(const std::string& path) {
  // The program runs on its own; give it a while to write its file.
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NotifyProgram, StartsWithTheVariablesAndNoArguments) {
  test_support::TempWorkingDirectory temp;
  const std::string dir = temp.path().string();
  std::ofstream(dir + "/notify") << "#!/bin/sh\n"
                                    "printf '%s|%s|%s' \"$#\" \"$PARLEYBOX_CALLER\" "
                                    "\"$PARLEYBOX_REASON\" > out.tmp && mv out.tmp out\n";
  chmod((dir + "/notify").c_str(), 0700);
  const std::string reason = "`id` $(id) ; id | id && id > x 'q\" \\";
  // In a process of its own, so that "no child left to reap" means this start's.
  std::string result = test_support::InChild([&] {
    std::string error;
    if (!StartNotifyProgram(dir + "/notify",
                            {{"PARLEYBOX_CALLER", "Zoë"}, {"PARLEYBOX_REASON", reason}}, &error)) {
      return 1;
    }
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 2;
  });
  EXPECT_EQ(result, "exit 0");
  EXPECT_EQ(ReadWhenThere(dir + "/out"), "0|Zoë|" + reason);
  EXPECT_FALSE(std::filesystem::exists(dir + "/x"));
}

TEST(NotifyProgram, ProgramThatCannotRunIsReported) {
  test_support::TempWorkingDirectory temp;
  std::string error;
  EXPECT_FALSE(StartNotifyProgram("/nonexistent/page-me", {}, &error));
  EXPECT_NE(error.find("/nonexistent/page-me"), std::string::npos);
  // A script whose interpreter is missing fails at exec; the door hears why.
  const std::string script = (temp.path() / "broken").string();
  std::ofstream(script) << "#!/nonexistent/interpreter\n";
  chmod(script.c_str(), 0700);
  EXPECT_FALSE(StartNotifyProgram(script, {}, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform
