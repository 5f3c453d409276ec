// The speaker of a real run: nothing of its back end is loaded or probed until a tune plays (the
// unit tests show the first tone opening it).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

std::string MapsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SpeakerStartup, TheSoundLibraryWaitsForTheFirstTune) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Grace Hopper", 10, false);
  rig.Start(
      {.sysopTerminal = true, .line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=alsa"}});
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  EXPECT_EQ(MapsOf(rig.Pid()).find("libasound"), std::string::npos);
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("C");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  EXPECT_EQ(MapsOf(rig.Pid()).find("libasound"), std::string::npos);
  rig.HangUp();
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
