// Calls as today's BBS packages on Linux hand them over: DOOR32.SYS with an inherited socket or a
// port to connect back to, telnet from the caller's client, a UTF-8 terminal, and a stdio door
// on a pty left in its normal line mode that the BBS hangs up with SIGHUP alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "platform/charset/cp437.hpp"
#include "tests/e2e/door_rig.hpp"

namespace e2e {
namespace {

using namespace platform::literals;
using namespace std::string_literals;

constexpr double kTuneSeconds = 60;  // a page plays its whole tune before the prompt

// The callers here have plain terminals (no ANSI), whose screens are printed line by line.

// From the title screen to the reason prompt of a page.
void CallerStartsAPage(DoorRig& rig) {
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("C");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
}

// From the end of the tune to the exit screen.
void CallerFinishesAndQuits(DoorRig& rig) {
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kTuneSeconds)) << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("Q");
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

// The sysop's row that shows the page's reason, whole.
std::string ReasonRow(const DoorRig& rig) {
  for (int y = 1; y <= 23; ++y) {
    std::string row = rig.sysop.Row(y);
    if (row.starts_with("Reason : ")) return row;
  }
  return "";
}

void Start(DoorRig& rig, CallerLine line, std::vector<std::string> options) {
  std::vector<std::string> args = {"door.cfg", "--speaker=none"};
  args.insert(args.end(), options.begin(), options.end());
  rig.Start({.sysopTerminal = true, .line = line, .args = args});
}

TEST(ModernLines, Door32WithTheInheritedSocket) {
  DoorRig rig;
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, kDoorSocketFd, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kSocket, {});
  CallerStartsAPage(rig);
  rig.CallerTypes("Printer on fire\r");
  ASSERT_TRUE(rig.WaitForSysop("Reason : Printer on fire")) << rig.Describe();
  CallerFinishesAndQuits(rig);
}

// A host name goes through the system's resolver, whichever way the door was linked.
TEST(ModernLines, Door32WithAHostNameToConnectBackTo) {
  DoorRig rig;
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, -1, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kConnect, {"--connect=localhost:" + std::to_string(rig.ListenPort())});
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  rig.HangUp();
  EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
}

TEST(ModernLines, Door32WithAPortToConnectBackTo) {
  DoorRig rig;
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, -1, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kConnect, {"--connect=" + std::to_string(rig.ListenPort())});
  CallerStartsAPage(rig);
  rig.CallerTypes("Hello\r");
  ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop")) << rig.Describe();
  // The caller drops the connection while the tune plays: the door ends, and frees the node.
  rig.HangUp();
  EXPECT_EQ(rig.WaitForExit(kTuneSeconds), 0) << rig.Describe();
}

TEST(ModernLines, TelnetNegotiationNeverReachesAPrompt) {
  DoorRig rig;
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, 99, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kSocket, {"--socket=" + std::to_string(kDoorSocketFd), "--telnet"});
  ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << rig.Describe();
  // The client answers options and reports its window size, then its user presses Enter.
  rig.CallerTypes("\xFF\xFB\x18\xFF\xFB\x1F\xFF\xFD\x01\xFF\xFD\x03");
  rig.CallerTypes(std::string("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 9));
  rig.CallerTypes("\r\n");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("C");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes("Modem\xFF\xF1 noise\xFF\xFA\x18\x00xterm\xFF\xF0 again\r"s);
  rig.CallerTypes(std::string("\0", 1));  // the rest of a telnet Enter
  ASSERT_TRUE(rig.WaitForSysop("Reason : Modem noise again")) << rig.Describe();
  EXPECT_EQ(ReasonRow(rig), "Reason : Modem noise again");
  CallerFinishesAndQuits(rig);
}

// A caller's screen once the title screen waits at its pause.
void StartAtTheTitle(DoorRig& rig, std::vector<std::string> options, const TerminalScreen& screen) {
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(2, kDoorSocketFd, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kSocket, std::move(options));
  ASSERT_TRUE(rig.WaitUntil([&] { return screen.Contains("PAUSE"); })) << rig.Describe();
  rig.WaitUntil([] { return false; }, 0.3);  // the door waits for a key: all of it has come
}

TEST(ModernLines, Utf8CallerSeesBlocksAndTypesALineWithoutItsAccents) {
  DoorRig cp437;
  StartAtTheTitle(cp437, {}, cp437.caller);
  DoorRig rig;
  StartAtTheTitle(rig, {"--utf8"}, rig.utf8Caller);
  // The UTF-8 terminal shows every cell of the title as a CP437 terminal does.
  int blocks = 0;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(rig.utf8Caller.CharAt(x, y), cp437.caller.CharAt(x, y)) << x << "," << y;
      blocks += cp437.caller.CharAt(x, y) >= 0xB0 && cp437.caller.CharAt(x, y) <= 0xDF;
    }
  }
  EXPECT_GT(blocks, 20) << "the title is drawn in box and block characters";
  EXPECT_EQ(rig.callerBytes.find('\xDB'), std::string::npos) << "no CP437 byte reaches it";

  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("C");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  // Each accented letter comes in as one code page letter, which a line does not take.
  rig.CallerTypes("Crème brûlée für José\r");
  ASSERT_TRUE(rig.WaitForSysop("Reason : Crme brle fr Jos")) << rig.Describe();
  EXPECT_TRUE(rig.utf8Caller.Contains("Crme brle fr Jos")) << rig.Describe();
  CallerFinishesAndQuits(rig);
}

TEST(ModernLines, StdioOnAPtyInNormalLineModeEndsOnSighup) {
  DoorRig rig;
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Grace Hopper", 10, false);
  Start(rig, CallerLine::kStdio, {});
  CallerStartsAPage(rig);
  rig.CallerTypes("xyzzy");
  ASSERT_TRUE(rig.WaitForCaller("xyzzy")) << rig.Describe();
  rig.WaitUntil([] { return false; }, 0.3);  // anything the pty itself would echo comes now
  EXPECT_EQ(rig.callerBytes.find("xyzzy"), rig.callerBytes.rfind("xyzzy"))
      << "every key is echoed once, by the door";
  EXPECT_EQ(rig.callerBytes.find("xxyy"), std::string::npos);
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop")) << rig.Describe();
  // The BBS's hang-up while the tune plays: SIGHUP alone, the pty stays open.
  rig.SendSignal(SIGHUP);
  EXPECT_EQ(rig.WaitForExit(kTuneSeconds), 0) << rig.Describe();
}

// Hosts write "COM0:" or "COM0:STDIO" into DOOR.SYS, or comm type 0 into DOOR32.SYS, for a
// caller they hand over on standard input or a socket: the line option says where the call is.
TEST(ModernLines, ALineOptionMakesAPortOrCommTypeOfZeroRemote) {
  struct Case {
    const char* name;
    CallerLine line;
    std::string comText;  // DOOR.SYS's line 1; empty: DOOR32.SYS with comm type 0
    std::string rate;     // as the sysop's status line shows it (a --stdio door shows none)
  };
  const Case cases[] = {
      {"--stdio with COM0:", CallerLine::kStdio, "COM0:", ""},
      {"--stdio with COM0:STDIO", CallerLine::kStdio, "COM0:STDIO", ""},
      {"--socket with comm type 0 and 38400 on line 3", CallerLine::kSocket, "", "(38400)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRig rig;
    std::vector<std::string> options;
    if (c.comText.empty()) {
      rig.WriteConfig("DOOR32");
      rig.WriteDoor32Sys(0, -1, "Grace Hopper", 10, 0);
      options.push_back("--socket=" + std::to_string(kDoorSocketFd));
    } else {
      rig.WriteConfig("GAP");
      rig.WriteDoorSys("Grace Hopper", 10, false);
      std::string doorSys = rig.ReadFile("DOOR.SYS");
      rig.WriteFile("DOOR.SYS", c.comText + doorSys.substr(doorSys.find('\r')));
    }
    Start(rig, c.line, options);
    ASSERT_TRUE(rig.WaitForCaller("PAUSE")) << "the caller sees the title\n" << rig.Describe();
    if (!c.rate.empty()) {
      EXPECT_TRUE(rig.WaitForSysop(c.rate)) << rig.Describe();
    }
    rig.HangUp();
    EXPECT_EQ(rig.WaitForExit(), 0) << rig.Describe();
  }
}

TEST(ModernLines, ConnectToAUnixSocketCarriesAWholeCall) {
  DoorRig rig;
  rig.WriteConfig("DOOR32");
  rig.WriteDoor32Sys(0, -1, "Grace Hopper", 10, 0);
  Start(rig, CallerLine::kConnect, {"--connect=" + rig.ListenPath()});
  CallerStartsAPage(rig);
  rig.CallerTypes("Over a Unix socket\r");
  ASSERT_TRUE(rig.WaitForSysop("Reason : Over a Unix socket")) << rig.Describe();
  CallerFinishesAndQuits(rig);
  EXPECT_TRUE(rig.caller.Contains("Compiled : 08/28/93")) << rig.Describe();
}

}  // namespace
}  // namespace e2e
