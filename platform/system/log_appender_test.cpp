// The log appender: a line goes in whole or not at all, and always starts on a line of its own.
#include "platform/system/log_appender.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace platform {
namespace {

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file size limit makes a write that crosses it short, as a full disk does, and the next
// one fail. It is the process's own, so the test runs in a child.
bool LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = bytes;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(LogAppenderTest, ALineThatDoesNotFitLeavesNoPartOfItBehind) {
  test_support::TempWorkingDirectory dir;
  WriteFile("door.log", "first\n");
  EXPECT_EQ(test_support::InChild([] {
              std::signal(SIGXFSZ, SIG_IGN);
              auto log = LogAppender::Open("door.log", nullptr);
              if (!log) return 1;
              if (!LimitFileSize(10)) return 2;
              if (log->Append("second line\n")) return 3;  // 4 of its bytes would fit
              if (FileText("door.log") != "first\n") return 4;
              if (!LimitFileSize(RLIM_INFINITY)) return 5;
              if (!log->Append("third\n")) return 6;
              return 0;
            }),
            "exit 0");
  EXPECT_EQ(FileText("door.log"), "first\nthird\n");
}

TEST(LogAppenderTest, EveryLineStartsOnALineOfItsOwn) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"a new file", "", "next\n"},
      {"a file of whole lines", "one\n", "one\nnext\n"},
      {"a file whose last line was cut short", "one\ntw", "one\ntw\nnext\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempWorkingDirectory dir;
    if (!c.before.empty()) WriteFile("door.log", c.before);
    auto log = LogAppender::Open("door.log", nullptr);
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->Append("next\n"));
    EXPECT_EQ(FileText("door.log"), c.after);
  }
}

}  // namespace
}  // namespace platform
