// The token file: made private on the first start, read back after, refused when it is not
// private or too short; tokens compared whatever their lengths.
#include "platform/web/web_token.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support/temp_directory.hpp"

namespace platform::web {
namespace {

// Runs the token functions against real files in a temporary directory. The first test follows one
// path through creation and a second load, where the token must stay the same and created must
// turn false. The second writes files that break one rule each, then one that keeps them all. The
// last needs no files, as it covers only comparison and path building.
TEST(WebToken, MadeOnceThenReadBack) {
  test_support::TempWorkingDirectory dir;
  std::string path = (dir.path() / "config/parleybox/web-token").string();
  std::string error;
  std::optional<LoadedToken> first = LoadOrCreateToken(path, &error);
  ASSERT_TRUE(first) << error;
  EXPECT_TRUE(first->created);
  EXPECT_EQ(first->token.size(), 32u);
  EXPECT_EQ(first->token.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir.path() / "config/parleybox").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::optional<LoadedToken> again = LoadOrCreateToken(path, &error);
  ASSERT_TRUE(again) << error;
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->token, first->token);
  EXPECT_NE(NewToken(), NewToken());
}

// Each refusal must also give its reason, so a file turned away by the wrong check fails the test.
TEST(WebToken, FilesThatAreRefused) {
  test_support::TempWorkingDirectory dir;
  auto write = [&](const std::string& name, const std::string& text, mode_t mode) {
    std::string path = (dir.path() / name).string();
    std::ofstream(path) << text;
    // Sets the exact mode, since the one the stream creates the file with depends on the umask.
    chmod(path.c_str(), mode);
    return path;
  };
  struct Case {
    std::string path;
    std::string why;
  };
  // The first token has 20 characters, enough to pass the length check, so only its mode 0644 can
  // refuse it.
  const Case cases[] = {
      {write("open", "0123456789abcdef0123\n", 0644), "chmod 600"},
      {write("short", "tulip\n", 0600), "shorter than 16"},
      {write("empty", "", 0600), "shorter than 16"},
      {dir.path().string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // New for each case, because LoadOrCreateToken takes text left from an earlier one for a
    // failure.
    std::string error;
    EXPECT_FALSE(LoadOrCreateToken(c.path, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  // The sysop's own token, with the line end an editor adds.
  std::string own = write("own", "correct horse battery staple\r\n", 0600);
  // A null error pointer is allowed: the reason then goes to a local string.
  std::optional<LoadedToken> loaded = LoadOrCreateToken(own, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->token, "correct horse battery staple");
}

TEST(WebToken, ComparisonAndDefaultFile) {
  EXPECT_TRUE(TokenMatches("0123456789abcdef", "0123456789abcdef"));
  EXPECT_FALSE(TokenMatches("0123456789abcdef", "0123456789abcdeF"));
  // One character short, so lengths that differ must compare as unequal and not fail.
  EXPECT_FALSE(TokenMatches("0123456789abcdef", "0123456789abcde"));
  EXPECT_FALSE(TokenMatches("0123456789abcdef", ""));
  EXPECT_EQ(DefaultTokenFile("/xdg", "/home/sysop"), "/xdg/parleybox/web-token");
  EXPECT_EQ(DefaultTokenFile("", "/home/sysop"), "/home/sysop/.config/parleybox/web-token");
  EXPECT_EQ(DefaultTokenFile("relative", "/home/sysop"), "/home/sysop/.config/parleybox/web-token");
}

}  // namespace
}  // namespace platform::web
