// The door started by hand from a shell: without any argument, and the web console again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

TEST(SysopCommands, NoArgumentsGiveTheUsageOnStandardError) {
  DoorRig rig;
  rig.Start({.sysopTerminal = false, .line = CallerLine::kNone, .args = {}});
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  EXPECT_EQ(rig.stderrText(), "Usage: parleybox CONFIG [/L | IRQ] [options] (see --help)\n");
}

// Prints what the web console says until it listens, then ends it as a service manager would.
std::string WebConsoleSays(DoorRig& rig, const std::string& tokenFile) {
  rig.Start({.sysopTerminal = true,
             .line = CallerLine::kNone,
             .args = {"--web=127.0.0.1:0", "--web-token-file=" + tokenFile,
                      "--runtime-dir=" + rig.Dir()}});
  EXPECT_TRUE(rig.WaitForSysop("web console on")) << rig.Describe();
  rig.SendSignal(SIGTERM);
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  return rig.sysopBytes;
}

TEST(SysopCommands, AWebConsoleStartedAgainSaysWhereItsTokenIs) {
  DoorRig first;
  const std::string tokenFile = first.Dir() + "/web-token";
  std::string said = WebConsoleSays(first, tokenFile);
  EXPECT_NE(said.find("A new login token is in " + tokenFile), std::string::npos) << said;
  const std::string token = first.ReadFile("web-token");
  ASSERT_FALSE(token.empty());

  DoorRig again;
  said = WebConsoleSays(again, tokenFile);
  EXPECT_NE(said.find("The login token is in " + tokenFile + "."), std::string::npos) << said;
  EXPECT_EQ(said.find(token.substr(0, 16)), std::string::npos) << "never the token itself";
}

}  // namespace
}  // namespace e2e
