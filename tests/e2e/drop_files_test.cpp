// Each BBS package's drop file, as the sample in examples/ holds it, starts a call: the caller's
// name and rate on the sysop's status line, the title screen on the caller's line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

std::string Example(const std::string& name) {
  std::ifstream in(std::string(PARLEYBOX_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct DropFileCase {
  const char* bbsType;
  std::vector<std::string> files;  // from examples/; none: the rig's own DOOR.SYS
  int comPort;
  std::string userName;
  std::string rate;
};

void PrintTo(const DropFileCase& c, std::ostream* os) {
  *os << c.bbsType;
}

std::string CaseName(const ::testing::TestParamInfo<DropFileCase>& info) {
  return info.param.bbsType;
}

class DropFile : public Scenario, public ::testing::WithParamInterface<DropFileCase> {};

TEST_P(DropFile, StartsACallWithTheCallersNameOnTheStatusLine) {
  const DropFileCase& c = GetParam();
  rig.WriteConfig(c.bbsType);
  if (c.files.empty()) rig.WriteDoorSys(c.userName, 10, true, std::stoi(c.rate));
  for (const std::string& f : c.files) rig.WriteFile(f, Example(f));
  rig.caller.SetFormFeedClears(true);
  rig.Start(
      {.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}, .comPort = c.comPort});
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.sysop.Row(24).starts_with(" " + c.userName + " "); },
                            kLongWait))
      << rig.Describe();
  EXPECT_NE(rig.sysop.Row(25).find("(" + c.rate + ")"), std::string::npos) << rig.Describe();
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << "the title on COM" << c.comPort << "\n"
                                                 << rig.Describe();
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  // A new settings file with the defaults.
  EXPECT_EQ(SettingsOnDisk(), DoorSettings{});
  // The pause prompt's markers move on their own until the end.
  sysopOnlyRows = {20};
}

INSTANTIATE_TEST_SUITE_P(
    Scenario, DropFile,
    ::testing::Values(DropFileCase{"GAP", {}, 1, "Ada Lovelace", "2400"},
                      DropFileCase{"PCB", {"pcboard.sys", "users"}, 1, "EDSGER DIJKSTRA", "14400"},
                      DropFileCase{"SF", {"sfdoors.dat"}, 2, "LINUS BENEDICT", "19200"},
                      DropFileCase{"RBBS", {"dorinfo1.def"}, 1, "GRACE HOPPER", "38400"},
                      DropFileCase{"WC", {"callinfo.bbs"}, 2, "ALAN TURING", "9600"},
                      DropFileCase{"TRIBBS", {"tribbs.sys"}, 1, "Margaret Hamilton", "57600"},
                      DropFileCase{"WWIV", {"chain.txt"}, 1, "Katherine Johnson", "14400"}),
    CaseName);

}  // namespace
}  // namespace e2e
