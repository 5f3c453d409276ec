// The door log: the events of a call in order with their details, the file it appends to, a log
// that cannot be opened, and the diagnostics and hot keys that reach it.
#include "doorkit/log/door_log.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "doorkit/comms/chat_mode.hpp"
#include "doorkit/comms/status_line.hpp"
#include "doorkit/run/console_offer.hpp"
#include "doorkit/session/time_accounting.hpp"
#include "platform/system/diagnostics.hpp"
#include "test_support/door_fixture.hpp"
#include "test_support/in_child.hpp"
#include "test_support/temp_directory.hpp"

namespace doorkit {
namespace {

// Drives the log through its own calls and through the door's page, chat and key handling, then
// compares the lines of the file with what is expected. Two clocks are at work: the stamps come
// from the fixed calendar time set in SetUp, which must match kTime, while waits and chat lengths
// come from fake.Advance. LogCallStart has to come before events whose lines are to name the node
// and the caller. Lines checks and strips the stamps, so the tests spell out just what follows
// them.
constexpr const char* kTime = "2026-12-24T08:15:30+01:00";

// The log's clock is set through a free function and so outlives the fixture object; TearDown
// takes the fixed time away again for whatever runs next.
class DoorLogTest : public test_support::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    // The last value, 3600 seconds east of UTC, is what makes the stamp end in +01:00.
    SetDoorLogClock([] { return platform::CalendarTime{2026, 12, 24, 8, 15, 30, 3600}; });
    Session().userName = "Ada Lovelace";
    Session().nodeNumber = 2;
    StartSessionClock();
  }
  void TearDown() override {
    SetDoorLogClock(nullptr);
    DoorTest::TearDown();
  }

  // The log's lines with the time taken off the front of each.
  std::vector<std::string> Lines(const std::string& path = "door.log") const {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string text; std::getline(in, text);) {
      EXPECT_TRUE(text.starts_with(std::string(kTime) + " ")) << text;
      lines.push_back(text.substr(std::string(kTime).size() + 1));
    }
    return lines;
  }

  // Logs are opened by relative names, so they land in this directory; as a member it is in place
  // before SetUp runs and until TearDown is done.
  test_support::TempWorkingDirectory dir;
};

TEST_F(DoorLogTest, AnAnsweredPageGivesItsEventsInOrderWithTheirTimes) {
  OpenDoorLog("door.log");
  LogCallStart("COM1 /dev/ttyS0", 2400);
  AnnouncePage("Printer on fire");
  fake.Advance(12'000);
  LogChatStart();
  // With the 12 seconds before, this makes 92 for the call, which is logged as minutes=1: the part
  // of a minute is dropped.
  fake.Advance(80'000);
  LogChatEnd();
  PageEnded();  // the prompt's key after the chat: the page was answered
  LogCallEnd(RunEndCause::kQuit, 0);
  const std::string who = "node=2 caller=\"Ada Lovelace\" ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         who + "event=call-start line=\"COM1 /dev/ttyS0\" rate=2400",
                         who + "event=page reason=\"Printer on fire\" notify=off",
                         who + "event=page-answered after=12s",
                         who + "event=chat-end length=80s",
                         who + "event=call-end cause=quit exit=0 minutes=1",
                     }));
}

// F10 during the tune opens the chat when the tune has ended: the answer counts from the press.
TEST_F(DoorLogTest, AChatAskedForDuringTheTuneAnswersThePageFromThePress) {
  OpenDoorLog("door.log");
  LogCallStart("stdio", 115200);
  AnnouncePage("Printer on fire");
  fake.Advance(1'000);
  ChatAsked();
  fake.Advance(30'000);
  ChatAsked();  // looked at again on the next note: the first press counts
  // The chat starts 1 + 30 + 26 = 57 seconds after the page, yet the line must say after=1s, the
  // time of the first press.
  fake.Advance(26'000);
  LogChatStart();
  LogChatEnd();
  PageEnded();
  AnnouncePage("again");  // a page of its own, answered when its chat starts
  fake.Advance(5'000);
  LogChatStart();
  const std::string who = "node=2 caller=\"Ada Lovelace\" ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         who + "event=call-start line=stdio rate=115200",
                         who + "event=page reason=\"Printer on fire\" notify=off",
                         who + "event=page-answered after=1s",
                         who + "event=chat-end length=0s",
                         who + "event=page reason=again notify=off",
                         who + "event=page-answered after=5s",
                     }));
}

TEST_F(DoorLogTest, UnansweredPagesAreClosedByTheirPromptOrByTheEndOfTheCall) {
  OpenDoorLog("door.log");
  LogCallStart("stdio", 115200);
  AnnouncePage("anyone?");
  fake.Advance(45'000);
  // Closes the page after 45 seconds, so the chat below logs event=chat-start, where a chat during
  // a page logs page-answered instead.
  PageEnded();
  LogChatStart();  // a chat the sysop starts later answers no page
  LogChatEnd();
  LogPage("still there?", "not started: /bin/page-me: no such executable program");
  fake.Advance(3'000);
  // This page had no PageEnded, so the end of the call must write its waited=3s line first. The
  // call lasted 48 seconds, hence minutes=0.
  LogCallEnd(RunEndCause::kCarrierLoss, 0);
  const std::string who = "node=2 caller=\"Ada Lovelace\" ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         who + "event=call-start line=stdio rate=115200",
                         who + "event=page reason=anyone? notify=off",
                         who + "event=page-not-answered waited=45s",
                         who + "event=chat-start",
                         who + "event=chat-end length=0s",
                         who + "event=page reason=\"still there?\" notify=\"not started: " +
                             "/bin/page-me: no such executable program\"",
                         who + "event=page-not-answered waited=3s",
                         who + "event=call-end cause=carrier-loss exit=0 minutes=0",
                     }));
}

TEST_F(DoorLogTest, EachEndNamesItsCauseAndAFatalErrorItsNumber) {
  const std::vector<std::pair<RunEndCause, std::string>> cases = {
      {RunEndCause::kQuit, "cause=quit exit=0"},
      {RunEndCause::kCarrierLoss, "cause=carrier-loss exit=0"},
      {RunEndCause::kIdle, "cause=idle exit=0"},
      {RunEndCause::kTimeUsedUp, "cause=time-used-up exit=0"},
      {RunEndCause::kSysopHangUp, "cause=sysop-f9 exit=0"},
      {RunEndCause::kTerminated, "cause=sigterm exit=0"},
      {RunEndCause::kHangUp, "cause=sighup exit=0"},
      {RunEndCause::kFatalError, "cause=fatal-error error=101 exit=101"},
      {RunEndCause::kStartupError, "cause=start-up-error exit=0"},
  };
  OpenDoorLog("door.log");
  std::vector<std::string> expected;
  for (const auto& [cause, text] : cases) {
    // The fatal error passes 101, which has to show up both as error and as exit; the other causes
    // pass 0 and log no error field.
    LogCallEnd(cause, cause == RunEndCause::kFatalError ? 101 : 0);
    // SetUp has filled in the session, but without LogCallStart the line still shows dashes and
    // carries no minutes.
    expected.push_back("node=- caller=- event=call-end " + text);
  }
  EXPECT_EQ(Lines(), expected) << "before the session is read, node and caller are unknown";
}

TEST_F(DoorLogTest, DiagnosticsAndTheSysopsTimeKeysReachTheLog) {
  OpenDoorLog("door.log");
  LogCallStart("local", 0);
  testing::internal::CaptureStderr();
  // OpenDoorLog hooks into the diagnostics, so this one call has to reach both standard error and
  // the log.
  platform::Diagnostic("--notify: /x: no such executable program");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "parleybox: --notify: /x: no such executable program\n")
      << "the report still goes where it went";
  // From 30 the keys give 30 + 5 = 35, then 30, then 25; the minutes are logged without a sign
  // since the event's name tells the direction.
  Session().timeLimit = 30;
  fake.PressExtended(platform::scan::kF7);
  SysopKey();
  fake.PressExtended(platform::scan::kF6);
  fake.PressExtended(platform::scan::kF6);
  SysopKey();
  SysopKey();
  const std::string who = "node=2 caller=\"Ada Lovelace\" ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         who + "event=call-start line=local rate=0",
                         who + "event=diagnostic message=\"--notify: /x: no such executable "
                               "program\"",
                         who + "event=time-given minutes=5 limit=35",
                         who + "event=time-taken minutes=5 limit=30",
                         who + "event=time-taken minutes=5 limit=25",
                     }));
}

// The sysop's terminal, for the keys that need one (the shell escape).
class SysopTerminal final : public platform::Display {
 public:
  void Flush(platform::Console&) override {}
  void Suspend() override {}
  void Resume() override {}
  void Invalidate() override {}
  bool Interactive() const override { return true; }
};

TEST_F(DoorLogTest, TheSysopsChatAndShellEscapeReachTheLog) {
  SysopTerminal terminal;
  platform::Services services = fake.Services();
  services.display = &terminal;
  platform::Install(services);
  fake.environment["SHELL"] = "/bin/bash";
  OpenDoorLog("door.log");
  LogCallStart("local", 0);
  fake.PressExtended(platform::scan::kF10);
  // ESC has to be queued before SysopKey, which runs the chat to its end before it returns.
  fake.TypeLocal("\x1b", 30'000);  // ESC ends the chat half a minute in
  SysopKey();
  fake.PressExtended(platform::scan::kAltD);
  SysopKey();
  EXPECT_EQ(fake.programsRun, (std::vector<std::string>{"/bin/bash"}));
  const std::string who = "node=2 caller=\"Ada Lovelace\" ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         who + "event=call-start line=local rate=0",
                         who + "event=chat-start",
                         who + "event=chat-end length=30s",
                         who + "event=shell program=/bin/bash",
                     }));
}

TEST_F(DoorLogTest, TheFileIsCreatedForOwnerAndGroupAndOnlyEverAppendedTo) {
  // The umask is fixed so that the mode checked below does not hang on the tester's own, and put
  // back at once since it holds for the whole process.
  mode_t saved = umask(022);
  OpenDoorLog("door.log");
  umask(saved);
  struct stat st {};
  ASSERT_EQ(stat("door.log", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  LogCallStart("local", 0);
  CloseDoorLog();
  chmod("door.log", 0600);
  OpenDoorLog("door.log");  // the next call
  LogCallEnd(RunEndCause::kQuit, 0);
  ASSERT_EQ(stat("door.log", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "an existing log keeps its mode";
  // Both lines are there only if the second open kept what the first run wrote.
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].find("event=call-start") != std::string::npos);
  EXPECT_TRUE(lines[1].find("event=call-end") != std::string::npos);
}

TEST_F(DoorLogTest, ALogThatCannotBeOpenedIsReportedOnceAndTheRunGoesOn) {
  testing::internal::CaptureStderr();
  OpenDoorLog("no-such-directory/door.log");
  // With no log open this call must do nothing, not even report again; the diagnostic after it
  // still has to reach standard error.
  LogCallStart("local", 0);
  platform::Diagnostic("something else");
  LogCallEnd(RunEndCause::kQuit, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "parleybox: --log: no-such-directory/door.log: No such file or directory; the door "
            "runs without its log\n"
            "parleybox: something else\n");
  EXPECT_FALSE(DoorLogOpen());
}

TEST_F(DoorLogTest, ALogThatStopsTakingLinesIsReportedOnce) {
  // /dev/full opens normally and then fails writes with no space left; the test is skipped where
  // the device cannot be written to.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  OpenDoorLog("/dev/full");  // every write fails as on a full disk
  testing::internal::CaptureStderr();
  LogCallStart("local", 0);
  LogPage("hello", "off");
  LogCallEnd(RunEndCause::kQuit, 0);
  // Several lines fail, yet a single report is expected.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "parleybox: the door log could not be written to\n");
}

TEST_F(DoorLogTest, ALogOnAFullDiskKeepsEveryLineWhole) {
  // A file size limit is a full disk that a test can set: a write across it is cut short.
  OpenDoorLog("door.log");
  LogCallStart("local", 0);
  CloseDoorLog();
  struct stat st {};
  ASSERT_EQ(stat("door.log", &st), 0);
  // Leaves 20 bytes of room, and the time stamp alone takes 25, so the page's line cannot fit.
  const rlim_t full = static_cast<rlim_t>(st.st_size) + 20;
  // The limit and the ignored signal hold for a whole process, so they are set in a child and end
  // with it.
  EXPECT_EQ(test_support::InChild([full] {
              // By default SIGXFSZ would end the child at the limit; ignored, it lets the write
              // come back short or fail.
              std::signal(SIGXFSZ, SIG_IGN);
              rlimit limit{};
              getrlimit(RLIMIT_FSIZE, &limit);
              limit.rlim_cur = full;
              if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
              OpenDoorLog("door.log");
              LogPage("a reason longer than the room left", "off");
              CloseDoorLog();
              return 0;
            }),
            "exit 0");
  OpenDoorLog("door.log");  // the next call, with room again
  LogCallStart("local", 0);
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Two equal call-start lines prove that the cut page line left no fragment behind, neither as a
  // line of its own nor in front of the next one.
  EXPECT_EQ(lines[0], lines[1]);
}

}  // namespace
}  // namespace doorkit
