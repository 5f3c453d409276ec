// Start-up in its order, the IRQ parameter, the caller's line, and the one shutdown.
#include "doorkit/run/startup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "doorkit/comms/door_output.hpp"
#include "doorkit/comms/serial_port.hpp"
#include "platform/system/diagnostics.hpp"
#include "test_support/in_child.hpp"
#include "test_support/pty_pair.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

// Runs start-up and shutdown over drop files written to a scratch directory, with a fake console,
// clock and caller's line, then checks what the session, the port and the screen hold. Door writes
// a drop file and a configuration that points at it, Args parses words as the real command line
// does, and Start turns a run that ended into its last screen line. Session() and Port() outlast a
// single start-up, so a test that starts several times shuts down and resets the door state before
// each case.
class StartupTest : public SessionTest {
 protected:
  // A GAP configuration over a DOOR.SYS whose first lines are the port and rate.
  std::string Door(const std::string& com, const std::string& rate,
                   const std::string& lockedRate = "0") {
    // The example's other lines stay as they are, so port and rate are all that vary; the first
    // name checked later comes from those untouched lines.
    std::vector<std::string> lines = ExampleLines("door.sys");
    lines[0] = com;
    lines[1] = rate;
    dir.Write("door.sys", CrLf(lines));
    // The fifth line is the locked rate. The default "0" locks nothing, and the line then runs at
    // the drop file's rate.
    return dir.Write("door.cfg", CrLf({"GAP", dir.path(), "Test BBS", "Test Sysop", lockedRate}));
  }
  CommandLine Args(std::vector<std::string> args) { return ParseCommandLine(args); }
  // Runs start-up; gives the message it ended with, or "" when it returned.
  std::string Start(const CommandLine& cl) {
    // Start-up reports a fault by throwing RunEnded after it has put its message on the screen, so
    // the text is read from the last screen line and not from the exception.
    try {
      DoorKitStartup(cl);
    } catch (const RunEnded& end) {
      // A run stopped by a fault still ends with code 0. This has to be EXPECT, because ASSERT can
      // only be used in a function that returns void.
      EXPECT_EQ(end.exitCode, 0);
      return ScreenLines().back();
    }
    return "";
  }

  ScratchDir dir;
};

TEST_F(StartupTest, ARemoteCallOpensItsPortAtTheLockedRate) {
  // The extra 250 ms do not reach the next second, so the start time stays 21:30:15 and the
  // milliseconds are seen on their own.
  fake.SetTimeOfDay(21, 30, 15);
  fake.Advance(250);
  // The drop file says 2400 and the lock says 19200. The two differ so the checks below can tell
  // the rate used on the line from the rate kept in the session.
  std::string cfg = Door("COM2:", "2400", "19200");
  ASSERT_EQ(Start(Args({cfg})), "");
  DoorSession& s = Session();
  EXPECT_EQ(openedDevices, (std::vector<std::string>{"/dev/ttyS1"}));
  ASSERT_TRUE(Port().open);
  EXPECT_EQ(lineRecord.rate, 19200);
  EXPECT_EQ(lineRecord.format, (std::vector<int>{8, 0, 1}));
  EXPECT_EQ(s.baudRate, 2400) << "the status line still shows the drop file's rate";
  EXPECT_EQ(s.firstName, "Ada");
  EXPECT_EQ(s.startTime, (StartTime{21, 30, 15}));
  EXPECT_EQ(s.startMonotonicMs, fake.MonotonicMs());
  EXPECT_EQ(s.startMillisecond, 250);
  EXPECT_EQ(fake.console.TextAttr(), 7);
  EXPECT_EQ(fake.console.WindowTop(), 1);
  EXPECT_EQ(fake.console.WindowBottom(), 23);
  for (int y = 1; y <= 23; ++y) EXPECT_EQ(RowTrimmed(y), "") << "the lock notice is wiped";
}

TEST_F(StartupTest, TheLineFollowsTheOptions) {
  struct Case {
    const char* name;
    std::string com;
    std::vector<std::string> options;
    bool localLogon;
    std::vector<std::string> opened;
    int32_t baudRate;
    std::string lockedRate = "0";
  };
  const std::vector<Case> cases = {
      {"COM1", "COM1:", {}, false, {"/dev/ttyS0"}, 2400},
      {"a device named for the port",
       "COM3:",
       {"--com3=/dev/ttyUSB0"},
       false,
       {"/dev/ttyUSB0"},
       2400},
      {"another port's device does not apply",
       "COM3:",
       {"--com1=/dev/ttyUSB0"},
       false,
       {"/dev/ttyS2"},
       2400},
      {"no port in the drop file is a local call", "COM0:", {}, false, {}, 0},
      {"stdio replaces the drop file's port", "COM2:", {"--stdio"}, false, {"stdio"}, 2400},
      {"with a line option port 0 is that line, at 115200",
       "COM0:",
       {"--stdio"},
       false,
       {"stdio"},
       115200},
      {"or at the locked rate", "COM0:STDIO", {"--stdio"}, false, {"stdio"}, 38400, "38400"},
      {"a local logon opens nothing", "COM1:", {"--stdio"}, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list grows with each opened line, so without this a case would also see the devices of
    // the cases before it.
    openedDevices.clear();
    // Shutdown goes before the reset, while the port still belongs to the previous case. On the
    // first pass nothing has started, so it has nothing to do.
    DoorKitShutdown();
    test_support::ResetDoorState();
    std::vector<std::string> args = {Door(c.com, "2400", c.lockedRate)};
    // The name is typed ahead, because a local logon asks for it during start-up and nothing else
    // in the test would answer.
    if (c.localLogon) {
      args.push_back("/L");
      fake.TypeLocal("Sysop\r");
    }
    // Options may follow the positional parameters, so the configuration stays first and "/L",
    // when present, second.
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(Start(Args(args)), "");
    EXPECT_EQ(openedDevices, c.opened);
    EXPECT_EQ(Port().open, !c.opened.empty());
    EXPECT_EQ(Session().baudRate, c.baudRate);
  }
}

TEST_F(StartupTest, Door32CommTypeZeroTakesItsRateWhenALineOptionMakesItRemote) {
  struct Case {
    const char* name;
    std::string rate;
    std::vector<std::string> options;
    // baudRate is what the session keeps and lineRate what the line was opened at. They differ
    // only where a locked rate is given: 38400 kept, 19200 on the line.
    int32_t baudRate;
    int32_t lineRate;
    std::string lockedRate = "0";
  };
  const std::vector<Case> cases = {
      {"the rate on line 3", "38400", {"--stdio"}, 38400, 38400},
      {"shown as given, run at the locked rate", "38400", {"--stdio"}, 38400, 19200, "19200"},
      {"rate 0 is the line's usual rate", "0", {"--stdio"}, 115200, 115200},
      {"a rate that is not a number is left unread", "fast", {"--stdio"}, 115200, 115200},
      {"without a line option the call is local", "38400", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorKitShutdown();
    test_support::ResetDoorState();
    // Two neighbouring cases both expect 115200, so a record left from the first could hide that
    // the second set no rate.
    lineRecord = {};
    std::vector<std::string> lines = ExampleLines("door32.sys");
    lines[0] = "0";
    lines[1] = "-1";
    lines[2] = c.rate;
    dir.Write("door32.sys", CrLf(lines));
    std::vector<std::string> args = {dir.Write(
        "door.cfg", CrLf({"DOOR32", dir.path(), "Test BBS", "Test Sysop", c.lockedRate}))};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Start(Args(args)), "");
    EXPECT_EQ(Session().baudRate, c.baudRate);
    // A rate of 0 marks the local case here, so it also tells whether a port should be open.
    EXPECT_EQ(Port().open, c.baudRate != 0);
    if (c.baudRate != 0) {
      EXPECT_EQ(lineRecord.rate, c.lineRate);
    }
  }
}

TEST_F(StartupTest, ALineThatCannotBeOpenedEndsTheRunWithTheReason) {
  // The fake line refuses to open and gives this text as its reason, which must come out unchanged
  // at the end of the message.
  deviceFailure = "No such file or directory";
  EXPECT_EQ(Start(Args({Door("COM1:", "2400")})),
            Utf8ToCp437("■ ERROR: Unable to open COM1 (/dev/ttyS0): No such file or directory"));
  EXPECT_EQ(fake.console.TakeBells(), 2);
  EXPECT_EQ(TakeStderr(),
            "parleybox: ■ ERROR: Unable to open COM1 (/dev/ttyS0): No such file or directory\n");
  // The first message is wiped so it cannot satisfy the search below. The second one is longer
  // than 80 characters, so it is looked for in the whole screen text and not in the last line.
  fake.console.ClearWindow();
  Start(Args({Door("COM1:", "2400"), "--stdio"}));
  EXPECT_NE(ScreenText().find(
                Utf8ToCp437("■ ERROR: Unable to open the caller's line on standard input and "
                            "output: No such file or directory")),
            std::string::npos);
}

// A BBS that starts a --stdio door with standard error on the caller's line, on a machine with
// no system log: the door's reason for stopping reaches that line, since the call never began.
TEST_F(StartupTest, AStartUpErrorWithoutASystemLogReachesStandardError) {
  test_support::PtyPair callerLine;
  // The body replaces standard error and the diagnostics settings of its process, so it runs in a
  // child and leaves the other tests' process as it was.
  EXPECT_EQ(test_support::InChild([&] {
              // O_NOCTTY keeps the terminal from becoming the child's controlling terminal.
              int fd = open(callerLine.Path().c_str(), O_RDWR | O_NOCTTY);
              dup2(fd, STDERR_FILENO);
              platform::ResetDiagnostics();
              platform::MarkCallerLine(fd);
              platform::SetSystemLogSocket("/nonexistent/log");
              // With no configuration named, start-up stops before it opens the caller's line.
              Start(Args({"--stdio"}));
              return 0;
            }),
            "exit 0");
  EXPECT_EQ(callerLine.Received(),
            "parleybox: ■ ERROR: Config file name not specified on command line!\r\n");
}

TEST_F(StartupTest, TheIrqParameter) {
  struct Case {
    std::string param;
    int16_t irq;  // -99: the IRQ message
  };
  // The number is cut to 16 bits before its range is checked: 65541 is 65536 + 5 and passes as 5,
  // while 16 and -1 are refused. Leading blanks are allowed, and text that is no number counts as
  // 0.
  const std::vector<Case> cases = {
      {"15", 15},  {"0", 0},    {"5", 5}, {"65541", 5}, {"  7", 7},
      {"16", -99}, {"-1", -99}, {"x", 0}, {"/L", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    DoorKitShutdown();
    test_support::ResetDoorState();
    // Shutdown leaves the window beginning at row 24, so the full screen is opened again before
    // the next start.
    fake.console.SetWindow(1, 1, 80, 25);
    fake.console.ClearWindow();
    if (c.param == "/L") fake.TypeLocal("Sysop\r");
    // After "--" each word is positional, so no value in the table can be taken for an option.
    std::string message = Start(Args({"--", Door("COM0:", "0"), c.param}));
    if (c.irq == -99) {
      EXPECT_EQ(message, Utf8ToCp437("■ ERROR: Invalid Nonstandard IRQ!"));
      EXPECT_EQ(fake.console.TakeBells(), 2);
      EXPECT_TRUE(openedDevices.empty()) << "before the port is touched";
    } else {
      EXPECT_EQ(message, "");
      EXPECT_EQ(Session().nonstandardIrq, c.irq);
    }
  }
}

TEST_F(StartupTest, AConfigurationFaultEndsTheRunAndShutdownStillRunsOnce) {
  EXPECT_EQ(Start(Args({})),
            Utf8ToCp437("■ ERROR: Config file name not specified on command line!"));
  // The parser only stores this fault in the CommandLine; start-up is what shows it and ends the
  // run.
  EXPECT_EQ(Start(Args({"door.cfg", "--frobnicate"})),
            Utf8ToCp437("■ ERROR: unknown option '--frobnicate'"));
  // The full window lets the test put text on row 24, one of the rows shutdown has to clear.
  fake.console.SetWindow(1, 1, 80, 25);
  fake.console.GotoXY(1, 24);
  fake.console.Write("left on row 24");
  DoorKitShutdown();
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(fake.console.WindowTop(), 24);
  // The window now starts at row 24, so this text lands there and would vanish if shutdown ran
  // again.
  fake.console.Write("again");
  DoorKitShutdown();  // not a second time: the window and its text stay
  EXPECT_EQ(RowTrimmed(24), "again");
}

TEST_F(StartupTest, ShutdownGivesThePortBackAndClearsTheStatusRows) {
  ASSERT_EQ(Start(Args({Door("COM1:", "2400")})), "");
  ASSERT_TRUE(Port().open);
  // With ANSI on and a colour set, shutdown has something to put back on the caller's side.
  Session().ansiEnabled = true;
  DoorSetColour(14, 1);
  // What the colour change itself sent is dropped, so the bytes found later can only come from
  // after this point.
  lineRecord.sent.clear();
  fake.console.GotoXY(1, 23);
  fake.console.Write("last words");
  DoorKitShutdown();
  EXPECT_TRUE(lineRecord.closed);
  EXPECT_NE(lineRecord.sent, "") << "the caller's colour is put back before the port goes";
  EXPECT_FALSE(Port().open);
  EXPECT_EQ(RowTrimmed(23), "last words") << "rows 1-23 keep what they showed";
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(RowTrimmed(25), "");
  EXPECT_EQ(fake.console.CursorRow(), 24);
  EXPECT_EQ(fake.console.CursorColumn(), 1);
}

}  // namespace
}  // namespace doorkit::testing
