// Calls that end before the exit screen: the line dropping while a screen is being drawn, the
// sysop's F9, and a configuration the door cannot start with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/cp437.hpp"
#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

using namespace platform::literals;

int BarCells(const TerminalScreen& screen, std::string_view cell) {
  int n = 0;
  for (int x = 1; x <= 80; ++x) n += screen.CharAt(x, 10) == static_cast<uint8_t>(cell[0]);
  return n;
}

// The tune is not watched: it plays on, and the wait that follows it ends the call.
TEST_F(Scenario, LineDropsWhileTheTunesBarIsDrawn) {
  // The caller's screen stops where the line drops; the two are compared up to then.
  compareScreens = false;
  StartCall("Ada Lovelace", 10, true,
            {.chatSong = kShortTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("c");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes("Hello?\r");
  ASSERT_TRUE(rig.WaitUntil([&] { return BarCells(rig.caller, "█"_cp) > 0; }, kLongWait))
      << "the bar is filling\n"
      << rig.Describe();
  // The bar, and the sysop's own lines of the page below it.
  ASSERT_TRUE(ScreensAgree({10, 14, 15}));
  rig.HangUp();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysop.Contains("Loss of Carrier Detected!  Returning to BBS!")) << rig.Describe();
  EXPECT_FALSE(rig.sysop.Contains("Compiled : 08/28/93")) << "no exit screen";
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_EQ(rig.sysop.Row(24), "") << rig.Describe();
}

TEST_F(Scenario, F9EndsTheCallAtOnce) {
  StartCall("Ada Lovelace", 10, true,
            {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  ASSERT_TRUE(ScreensAgree());
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_FALSE(rig.caller.Contains("Compiled : 08/28/93")) << "no exit screen";
  EXPECT_EQ(rig.sysop.Row(24), "");
  EXPECT_EQ(rig.sysop.Row(25), "");
  // The caller's terminal is left in light grey on black for the BBS.
  EXPECT_TRUE(rig.callerBytes.ends_with("\x1b[0;37;40m"))
      << rig.callerBytes.substr(rig.callerBytes.size() - 20);
}

struct ConfigCase {
  const char* name;
  std::string config;  // empty: no file
  std::string_view message;
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

std::string CaseName(const ::testing::TestParamInfo<ConfigCase>& info) {
  return info.param.name;
}

class ConfigurationError : public Scenario, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigurationError, EndsWithItsMessageOnTheSysopsScreen) {
  const ConfigCase& c = GetParam();
  if (!c.config.empty()) rig.WriteFile("door.cfg", c.config);
  rig.WriteDoorSys("Ada Lovelace", 10, true);
  rig.Start({.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}});
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysop.Contains(c.message)) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_EQ(rig.callerBytes, "") << "nothing reaches the line";
  // The door ends before its settings, and the message is the sysop's alone.
  settingsFileExpected = false;
  compareScreens = false;
  EXPECT_EQ(rig.ReadFile("PrlyBox.Dat"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Scenario, ConfigurationError,
    ::testing::Values(ConfigCase{"NoFile", "", "■ ERROR: Unable to open file 'door.cfg'!"_cp},
                      ConfigCase{"UnknownBbs", "QBBS\r\n.\r\nRig BBS\r\nRig Sysop\r\n0\r\n",
                                 "■ Error in configuration--invalid BBS type 'QBBS'!"_cp},
                      ConfigCase{"RateNotANumber", "GAP\r\n.\r\nRig BBS\r\nRig Sysop\r\nfast\r\n",
                                 "■ Error in configuration file 'door.cfg'!"_cp},
                      ConfigCase{"Garbage",
                                 std::string("\x01\xFF\x1b[2J\0\r\x1b]0;x\x07", 14) + "\r\n",
                                 "■ Error in configuration--invalid BBS type '"_cp},
                      ConfigCase{"DropFileMissing", "WWIV\r\n.\r\nRig BBS\r\nRig Sysop\r\n0\r\n",
                                 "CHAIN.TXT not found!"_cp}),
    CaseName);

// A FIFO where a file is expected would hold an open (or every read) for good, keeping the node
// busy: it is a file that cannot be opened.
TEST_F(Scenario, AFifoInAFilesPlaceCannotBeOpened) {
  struct Case {
    const char* fifo;
    std::string_view message;
  } cases[] = {
      {"door.cfg", "■ ERROR: Unable to open file 'door.cfg'!"_cp},
      {"DOOR.SYS", "DOOR.SYS!"},
  };
  for (const Case& c : cases) {
    DoorRig fifoRig;
    fifoRig.WriteConfig("GAP");
    fifoRig.WriteDoorSys("Ada Lovelace", 10, true);
    const std::string path = fifoRig.Dir() + "/" + c.fifo;
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    fifoRig.Start({.line = CallerLine::kCom1, .args = {"door.cfg", "--speaker=none"}});
    EXPECT_EQ(fifoRig.WaitForExit(kLongWait), 0) << c.fifo << fifoRig.Describe();
    EXPECT_TRUE(fifoRig.sysop.Contains(c.message)) << c.fifo << fifoRig.Describe();
    if (std::string_view(c.fifo) == "DOOR.SYS") {
      EXPECT_TRUE(fifoRig.sysop.Contains("■ ERROR opening file:  "_cp)) << fifoRig.Describe();
    }
    EXPECT_EQ(fifoRig.ReadFile("PrlyBox.Dat"), "");
  }
  settingsFileExpected = false;
}

}  // namespace
}  // namespace e2e
