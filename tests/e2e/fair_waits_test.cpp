// A caller who floods the line never takes the sysop's keys away, at any prompt and on any kind
// of line, and the shell escape: its notice before the shell, and a hang-up or a SIGTERM while
// the shell runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "bench/process_cpu.hpp"
#include "platform/charset/cp437.hpp"
#include "tests/e2e/attach_console.hpp"
#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

using namespace platform::literals;

const DoorSettings kNoTuneSettings{
    .chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};

// Bytes that no prompt of the door takes as a key of its own.
const std::string kFloodChunk(4096, 'z');

// The sysop's F9 during a flood ends the call; the flood goes on until it has.
void F9EndsTheFlood(DoorRig& rig) {
  rig.StartFlood(kFloodChunk);
  rig.WaitUntil([] { return false; }, 1.0);  // the flood is well under way
  rig.SysopPressesF(9);
  // Well past the second the door takes, for a loaded machine; the flood goes on meanwhile.
  EXPECT_TRUE(rig.WaitUntil([&] { return !rig.Running(); }, 5)) << rig.Describe();
  rig.StopFlood();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

class FairWaits : public Scenario {
 protected:
  // A caller without ANSI at the main menu, on a pty or a socket.
  void ToTheMenu(CallerLine line = CallerLine::kCom1) {
    WriteSettings(kNoTuneSettings);
    rig.caller.SetFormFeedClears(true);
    if (line == CallerLine::kSocket) {
      rig.WriteConfig("DOOR32");
      rig.WriteDoor32Sys(2, kDoorSocketFd, "Ada Lovelace", 10, 0);
    } else {
      rig.WriteConfig("GAP");
      rig.WriteDoorSys("Ada Lovelace", 10, false);
    }
    rig.Start({.sysopTerminal = true, .line = line, .args = {"door.cfg", "--speaker=none"}});
    ASSERT_TRUE(rig.WaitForCaller("PAUSE", kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
    // The flood ends the call with the sysop's key: the screens are not compared after it.
    compareScreens = false;
  }
};

// Where the caller floods, on both kinds of line.
class FloodAt : public FairWaits, public ::testing::WithParamInterface<CallerLine> {};

TEST_P(FloodAt, TheMenu) {
  ToTheMenu(GetParam());
  F9EndsTheFlood(rig);
}

TEST_P(FloodAt, AFullReasonPrompt) {
  ToTheMenu(GetParam());
  rig.CallerTypes("c");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  F9EndsTheFlood(rig);
}

TEST_P(FloodAt, TheAnsiProbe) {
  ToTheMenu(GetParam());
  rig.StartFlood(kFloodChunk);
  rig.WaitUntil([] { return false; }, 0.5);
  rig.SysopPressesF(10);
  // The query goes out however much the caller sends.
  EXPECT_TRUE(
      rig.WaitUntil([&] { return rig.callerBytes.find("\x1b[6n") != std::string::npos; }, 5))
      << rig.Describe();
  F9EndsTheFlood(rig);
}

TEST_P(FloodAt, TheLineChat) {
  ToTheMenu(GetParam());
  rig.SysopPressesF(10);
  ASSERT_TRUE(rig.WaitForCaller("Chat mode entered", kLongWait)) << rig.Describe();
  F9EndsTheFlood(rig);
}

TEST_P(FloodAt, TheSplitChat) {
  ToTheMenu(GetParam());
  rig.SysopPressesF(10);
  ASSERT_TRUE(rig.WaitUntil([&] { return rig.callerBytes.find("\x1b[6n") != std::string::npos; }))
      << rig.Describe();
  rig.CallerTypes("\x1b[1;1R");
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongWait)) << rig.Describe();
  F9EndsTheFlood(rig);
}

std::string LineName(const ::testing::TestParamInfo<CallerLine>& param) {
  return param.param == CallerLine::kSocket ? "Socket" : "Pty";
}

INSTANTIATE_TEST_SUITE_P(Lines, FloodAt, ::testing::Values(CallerLine::kCom1, CallerLine::kSocket),
                         LineName);

// A headless door on standard input and output, its console attached from elsewhere.
TEST_F(FairWaits, FloodLeavesAnAttachedConsolesF9Working) {
  WriteSettings(kNoTuneSettings);
  rig.WriteConfig("GAP");
  rig.WriteDoorSys("Ada Lovelace", 10, false);
  rig.caller.SetFormFeedClears(true);
  rig.Start({.sysopTerminal = false,
             .line = CallerLine::kStdio,
             .args = {"door.cfg", "--speaker=none"},
             .env = {{"XDG_RUNTIME_DIR", rig.Dir()}}});
  ASSERT_TRUE(rig.WaitForCaller("PAUSE", kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  compareScreens = false;
  AttachConsole console({"--attach", "1"}, rig.Dir());
  ASSERT_TRUE(console.WaitFor(rig, "Which :")) << console.screen.Dump();
  rig.StartFlood(kFloodChunk);
  console.WaitUntil(
      rig, [] { return false; }, 1.0);
  console.PressesF(9);
  EXPECT_TRUE(console.WaitUntil(
      rig, [&] { return !rig.Running(); }, 5))
      << rig.Describe();
  rig.StopFlood();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

TEST_F(FairWaits, AfterAFloodTheDoorIsIdleAgain) {
  ToTheMenu(CallerLine::kSocket);
  rig.StartFlood(kFloodChunk);
  Settle(2.0);
  rig.StopFlood();
  Settle(1.0);  // what the kernel still held is read
  const double before = bench::ProcessCpuMs(rig.Pid());
  Settle(5.0);
  EXPECT_LT(bench::ProcessCpuMs(rig.Pid()) - before, 50) << "CPU ms over 5 s idle";
  rig.SysopPressesF(9);
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

// A shell for the sysop that shows it has started on the sysop's terminal, notes its process,
// and waits for the test's word (a file) before it ends.
class ShellEscape : public FairWaits {
 protected:
  void SetUp() override { WriteShell(false); }
  // A shell that ignores the hang-up stands for one that does not leave in time.
  void WriteShell(bool ignoresHangUp) {
    rig.WriteFile("shell.sh", std::string("#!/bin/sh\n") + (ignoresHangUp ? "trap '' HUP\n" : "") +
                                  "echo $$ > shell.pid\n"
                                  "printf 'SHELL-IS-UP\\n'\n"
                                  "while [ ! -e go ]; do sleep 0.05; done\n");
    chmod((rig.Dir() + "/shell.sh").c_str(), 0755);
  }
  void ToTheShell(std::vector<std::string> extraArgs = {}) {
    rig.WriteConfig("GAP");
    rig.WriteDoorSys("Ada Lovelace", 10, false);
    WriteSettings(kNoTuneSettings);
    rig.caller.SetFormFeedClears(true);
    std::vector<std::string> args = {"door.cfg", "--speaker=none"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    rig.Start({.sysopTerminal = true,
               .line = CallerLine::kCom1,
               .args = args,
               .env = {{"COMSPEC", rig.Dir() + "/shell.sh"}, {"XDG_RUNTIME_DIR", rig.Dir()}}});
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
    rig.SysopPressesAltD();
    ASSERT_TRUE(rig.WaitForSysop("SHELL-IS-UP", kLongWait)) << rig.Describe();
  }
  void ShellEnds() { rig.WriteFile("go", ""); }
  pid_t ShellPid() {
    std::string text = rig.ReadFile("shell.pid");
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
  }
};

TEST_F(ShellEscape, TheCallerIsToldBeforeTheShellStarts) {
  ToTheShell();
  // The shell is still running: the notice went out before it began.
  EXPECT_TRUE(rig.WaitForCaller("Your sysop has dropped to DOS.....")) << rig.Describe();
  ShellEnds();
  ASSERT_TRUE(rig.WaitForSysop("Which :")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

TEST_F(ShellEscape, AHangUpIsNotedAtOnceAndEndsTheCallAfterTheShell) {
  compareScreens = false;
  ToTheShell({"--log=door.log"});
  rig.HangUp();
  EXPECT_TRUE(rig.WaitUntil(
      [&] { return rig.ReadFile("door.log").find("in the shell") != std::string::npos; }, 10))
      << "the log notes the hang-up while the shell runs:\n"
      << rig.ReadFile("door.log");
  EXPECT_TRUE(rig.Running()) << "the shell is the sysop's until they leave it";
  ShellEnds();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysop.Contains("Loss of Carrier Detected!")) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

struct SignalCase {
  const char* name;
  std::vector<int> signals;  // from the host, in this order
  bool shellIgnoresHangUp;
};

class ShellSignals : public ShellEscape, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ShellSignals, EndTheRunAndTheShell) {
  compareScreens = false;
  WriteShell(GetParam().shellIgnoresHangUp);
  ToTheShell();
  const pid_t shell = ShellPid();
  ASSERT_GT(shell, 0);
  for (int signal : GetParam().signals) rig.SendSignal(signal);
  // Within a second on an idle machine; this leaves room for a loaded one.
  EXPECT_EQ(rig.WaitForExit(10), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysopTerminalRestored());
  EXPECT_TRUE(rig.WaitUntil([&] { return kill(shell, 0) != 0; }, 5)) << "no shell left running";
  ShellEnds();
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ShellSignals,
    ::testing::Values(SignalCase{"Sigterm", {SIGTERM}, false},
                      SignalCase{"SighupThenSigterm", {SIGHUP, SIGTERM}, false},
                      SignalCase{"Sighup", {SIGHUP}, false},
                      SignalCase{"SigtermToAShellThatIgnoresSighup", {SIGTERM}, true}),
    [](const ::testing::TestParamInfo<SignalCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace e2e
