// No wait holds a node for nobody: a hang-up during a long tune, F10 during it shown at once, a
// caller silent at the pause, a client's two-byte Enter at the paging prompt, and the chat's ANSI
// probe with a sysop's key waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/charset/cp437.hpp"
#include "tests/e2e/attach_console.hpp"
#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

using namespace platform::literals;
using namespace std::string_literals;

constexpr int16_t kLongestTune = 14;     // 56.7 s
constexpr double kLongTuneSeconds = 90;  // with room for a loaded machine

const DoorSettings kLongTuneSettings{
    .chatSong = kLongestTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};

// CPU seconds the process has used, all its threads, as /proc keeps them.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields 14 and 15 (utime, stime) count from the one after the command's closing parenthesis.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int Count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++n;
  }
  return n;
}

class WatchedWaits : public Scenario {
 protected:
  // From the title to the paging notice, with the reason typed as the bytes given.
  void PageWith(const std::string& reasonBytes, std::string_view menuText) {
    ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
    rig.CallerTypes("\r");
    ASSERT_TRUE(rig.WaitForCaller(menuText)) << rig.Describe();
    rig.CallerTypes("c");
    ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
    rig.CallerTypes(reasonBytes);
    ASSERT_TRUE(rig.WaitForCaller("Paging Rig Sysop")) << rig.Describe();
  }

  // A client that sends its Enter as two bytes (through a host that passes them raw): the second
  // byte never answers the prompt that follows the first.
  void TwoByteEnterLeavesThePromptWaiting(const std::string& enter) {
    rig.caller.SetFormFeedClears(true);
    StartCall("Ada Lovelace", 10, false,
              {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
    PageWith("Hello" + enter, "Which :");
    ASSERT_TRUE(rig.WaitForCaller("Press a Key!")) << rig.Describe();
    rig.WaitUntil([] { return false; }, 1.0);
    EXPECT_TRUE(rig.caller.Contains("Press a Key!")) << "the prompt still waits\n"
                                                     << rig.Describe();
    EXPECT_FALSE(rig.caller.Contains("Which :")) << rig.Describe();
    rig.CallerTypes(" ");
    ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
    rig.CallerTypes("q");
    EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  }
};

TEST_F(WatchedWaits, AHangUpDuringALongTuneEndsTheCallAtOnce) {
  compareScreens = false;  // the caller's screen stops where the line drops
  StartCall("Ada Lovelace", 10, true, kLongTuneSettings);
  PageWith("Hello?\r", "Quit to");
  ASSERT_TRUE(rig.WaitUntil([&] { return Count(rig.callerBytes, "█"_cp) >= 2; }, kLongWait))
      << "the tune plays\n"
      << rig.Describe();
  const auto hungUp = std::chrono::steady_clock::now();
  rig.HangUp();
  EXPECT_EQ(rig.WaitForExit(kLongTuneSeconds), 0) << rig.Describe();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - hungUp).count();
  // The tune has over 50 s to go; a note of it lasts about one.
  EXPECT_LT(seconds, 2.0) << "the door played on for nobody";
  EXPECT_TRUE(rig.sysop.Contains("Loss of Carrier Detected!  Returning to BBS!")) << rig.Describe();
}

TEST_F(WatchedWaits, SigtermDuringALongTuneEndsTheRunAtOnce) {
  compareScreens = false;  // the run ends mid-tune, without a closing screen
  StartCall("Ada Lovelace", 10, true, kLongTuneSettings);
  PageWith("Hello?\r", "Quit to");
  ASSERT_TRUE(rig.WaitUntil([&] { return Count(rig.callerBytes, "█"_cp) >= 2; }, kLongWait))
      << rig.Describe();
  const auto sent = std::chrono::steady_clock::now();
  rig.SendSignal(SIGTERM);
  EXPECT_EQ(rig.WaitForExit(kLongTuneSeconds), 0) << rig.Describe();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count(), 2.0);
  EXPECT_TRUE(rig.sysopTerminalRestored());
}

// The tune plays on to its end, but the sysop sees at once, on the status line of the door's
// terminal and of an attached console, that F10 was taken; the log counts the answer from the
// press.
TEST_F(WatchedWaits, F10DuringALongTuneOpensTheChatWhenItEnds) {
  constexpr std::string_view kNotice = "[F10] Chat opens when the tune ends";
  const std::string log = rig.Dir() + "/door.log";
  StartCall("Ada Lovelace", 10, true, kLongTuneSettings, {"--log=" + log});
  // The console is offered once the first screen has gone out.
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  AttachConsole console({"--attach", "1"}, rig.Dir());
  ASSERT_TRUE(console.WaitUntil(
      rig, [&] { return console.screen.Row(24).find("Ada Lovelace") != std::string::npos; }))
      << console.screen.Dump() << rig.Describe();
  PageWith("Hello?\r", "Quit to");
  rig.WaitUntil([] { return false; }, 1.0);
  const auto pressed = std::chrono::steady_clock::now();
  rig.SysopPressesF(10);
  ASSERT_TRUE(console.WaitUntil(rig,
                                [&] {
                                  return rig.sysop.Row(25).find(kNotice) != std::string::npos &&
                                         console.screen.Row(25).find(kNotice) != std::string::npos;
                                }))
      << console.screen.Dump() << rig.Describe();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count(), 1.0)
      << "the notice came late";
  const size_t paged = rig.callerBytes.find("Paging ");
  EXPECT_LT(Count(std::string_view(rig.callerBytes).substr(paged), "█"_cp), 29 / 2)
      << "with most of the tune still to play";
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongTuneSeconds)) << rig.Describe();
  // The sysop's side is drawn a moment after the caller's.
  EXPECT_TRUE(rig.WaitUntil([&] { return rig.sysop.Row(25).find(kNotice) == std::string::npos; }))
      << rig.Describe();
  const size_t from = rig.callerBytes.find("Paging ");
  const std::string tune =
      rig.callerBytes.substr(from, rig.callerBytes.find("\x1b[2J", from) - from);
  EXPECT_GT(Count(tune, "▓"_cp), 0) << "a bar was drawn";
  EXPECT_EQ(Count(tune, "█"_cp), Count(tune, "▓"_cp)) << "and filled before chat began";
  rig.SysopTypes("\x1b");
  // The chat hands back as a key wait does: a key, then the prompt.
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("[ Chat Mode ]"); }))
      << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
  rig.CallerTypes(" ");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch answered;
  ASSERT_TRUE(std::regex_search(text, answered, std::regex(R"(event=page-answered after=(\d+)s)")))
      << text;
  EXPECT_LT(std::stoi(answered[1]), 2) << text;
}

TEST_F(WatchedWaits, ACallerSilentAtThePauseIsEndedWhenTheTimeIsUp) {
  compareScreens = false;  // the pause's word moves on the caller's side until the end
  const DoorSettings oneMinute{.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = 1};
  StartCall("Ada Lovelace", 10, true, oneMinute);
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  ASSERT_TRUE(rig.WaitForCaller("Sorry, your time has expired!", 90)) << rig.Describe();
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
  EXPECT_TRUE(rig.sysop.Contains("Sorry, your time has expired!")) << rig.Describe();
  // One minute is planted (the editor never writes less than two): the file is left as it was,
  // and the after-call check, which knows only what the door writes, has nothing to read.
  EXPECT_EQ(rig.ReadFile("PrlyBox.Dat"), oneMinute.Encode());
  std::filesystem::remove(rig.Dir() + "/PrlyBox.Dat");
  settingsFileExpected = false;
}

TEST_F(WatchedWaits, CrLfAnsweringTheReasonLeavesTheFinishedPagingPromptWaiting) {
  TwoByteEnterLeavesThePromptWaiting("\r\n");
}

TEST_F(WatchedWaits, CrNulAnsweringTheReasonLeavesTheFinishedPagingPromptWaiting) {
  TwoByteEnterLeavesThePromptWaiting("\r\0"s);
}

TEST_F(WatchedWaits, TheAnsiProbeWithASysopKeyWaitingUsesNoCpu) {
  rig.caller.SetFormFeedClears(true);
  StartCall("Ada Lovelace", 10, false,
            {.chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes});
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.WaitUntil([] { return false; }, 0.5);  // start-up's own work is over
  const double before = CpuSeconds(rig.Pid());
  // F10 and a key after it: the key waits through the probe, which the caller never answers.
  rig.SysopPressesF(10);
  rig.SysopTypes("x");
  ASSERT_TRUE(rig.WaitUntil([&] { return Count(rig.callerBytes, "\x1b[6n") == 1; }))
      << rig.Describe();
  ASSERT_TRUE(rig.WaitForSysop("Chat mode entered", kLongWait)) << rig.Describe();
  const double used = CpuSeconds(rig.Pid()) - before;
  // The probe waits 3 s; spinning there used all of it. A generous bound, not a timing.
  EXPECT_LT(used, 0.5) << "CPU seconds during the probe";
  rig.SysopTypes("\x1b");
  ASSERT_TRUE(rig.WaitForCaller("Chat mode ended")) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Which :")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

}  // namespace
}  // namespace e2e
