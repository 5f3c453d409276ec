// The rig itself: the door starts, shows its screens and ends.
#include <gtest/gtest.h>

#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

TEST(RigSmoke, VersionExitsCleanly) {
  DoorRig rig;
  rig.Start({.sysopTerminal = true, .line = CallerLine::kNone, .args = {"--version"}});
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
