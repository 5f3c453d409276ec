// The byte 0xFF through WWIV 5's telnet hand-overs, with and without --telnet.
// Its inherited socket is the caller's raw telnet connection; its STDIO pump copies the door's
// output to the caller as it is and drops every IAC coming in with the two bytes after it. Each
// shows as the README says.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/attach_console.hpp"
#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

// No tune, 60 minutes, the door open, no password.
std::string QuietSettings() {
  std::string record = {27, 0, 0, 0, 60, 0, 1, 0, 0, 0};
  record.append(11, '\0');
  return record;
}

TEST(HostHandOver, ByteFFInAChatThroughWwivsTelnetHandOvers) {
  struct Case {
    const char* name;
    CallerLine line;
    bool telnet;
    // Of the sysop's "x", non-breaking space (CP437 0xFF), "y", then the caller's "a", "ÿ" as a
    // Latin-1 client sends it (IAC IAC), "mn": what each side's screen shows.
    std::string sysopSees;
    std::string callerSees;
  };
  const Case cases[] = {
      {"inherited socket, --socket --telnet", CallerLine::kSocket, true, "x\xFFya\xFFmn",
       "x\xFFya\xFFmn"},
      {"inherited socket without --telnet: the door's 0xFF lost with the next byte, the caller's "
       "doubled",
       CallerLine::kSocket, false, "x\xFFya\xFF\xFFmn", "xa\xFFmn"},
      {"STDIO pump, --stdio --telnet: the caller's 0xFF is lost with the next byte",
       CallerLine::kStdio, true, "x\xFFyan", "x\xFFyan"},
      {"STDIO pump without --telnet: the door's 0xFF lost as well", CallerLine::kStdio, false,
       "x\xFFyan", "xan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRig rig;
    rig.callerSpeaksTelnet = true;
    std::vector<std::string> args = {"door.cfg", "--speaker=none"};
    if (c.line == CallerLine::kSocket) {
      // WWIV writes comm type 0 with the socket as the handle.
      rig.WriteConfig("DOOR32");
      rig.WriteDoor32Sys(0, kDoorSocketFd, "Grace Hopper", 10, 0);
      args.push_back("--socket=" + std::to_string(kDoorSocketFd));
    } else {
      rig.WriteConfig("GAP");
      rig.WriteDoorSys("Grace Hopper", 10, false);
    }
    if (c.telnet) args.push_back("--telnet");
    rig.WriteFile("PrlyBox.Dat", QuietSettings());
    rig.Start({.sysopTerminal = false,
               .line = c.line,
               .args = args,
               .wwivStdioPump = c.line == CallerLine::kStdio});
    ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();

    AttachConsole console({"--attach", "1"}, rig.Dir());
    ASSERT_TRUE(console.WaitFor(rig, "Which :")) << console.screen.Dump();
    console.PressesF(10);
    // The client does not answer the ANSI query, so the chat runs line by line.
    ASSERT_TRUE(rig.WaitForCaller("Chat mode entered", 20)) << rig.Describe();
    console.Types("x\u00A0y");
    ASSERT_TRUE(console.WaitFor(rig, "x\xFFy")) << console.screen.Dump();
    rig.CallerTypes("a\xFF\xFFmn");
    EXPECT_TRUE(console.WaitFor(rig, c.sysopSees)) << console.screen.Dump();
    EXPECT_TRUE(rig.WaitForCaller(c.callerSees)) << rig.Describe();
    rig.HangUp();
    EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  }
}

}  // namespace
}  // namespace e2e
