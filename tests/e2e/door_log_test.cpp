// The door log of real calls: a page answered by F10 and one left unanswered give their lines
// in order and --pages lists them; a caller's control bytes never make a line of their own; two
// doors writing one log at once leave only whole lines.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/scenario.hpp"

namespace e2e {
namespace {

// Plays real calls through DoorRig with `--log`, then reads the log back and checks it as data.
// PageTheSysop takes a call from the title to "Press a Key!", and AnswerThePromptAndQuit carries
// on from that prompt until the process has ended, so the two run in that order before the log is
// read. ReadEvents splits each line with kLine, and EventsOf and Find pick out one caller's part.
// The calls of a test share one log file in the first rig's directory, and RunPages hands that
// same file to `--pages`.
const DoorSettings kStraightToThePrompt{
    .chatSong = kNoTune, .editSecLevel = 100, .minutesAllowed = kRoomyMinutes};

// A line as the log writes it: local time with its offset, node, caller, event, details.
const std::regex kLine(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d node=(\S+) caller=("(?:[^"\\]|\\.)*"|\S+) )"
    R"(event=(\S+)(.*)$)");

// The four groups of kLine as text. A quoted caller keeps its quotes, so tests look for "\"Ada
// Lovelace\"", and details keeps the space before its first key.
struct Event {
  std::string node, caller, event, details;
};

// A file that can't be opened gives an empty list rather than a failure here, so the tests compare
// the events or the number of lines as well.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line of the log as an event; a line that is not whole fails the test.
std::vector<Event> ReadEvents(const std::string& path) {
  std::vector<Event> events;
  for (const std::string& line : ReadLines(path)) {
    std::smatch m;
    // regex_match has to cover the line from end to end, so a line that starts in the middle of a
    // record fails. The details group takes any text, which is why tests compare the details
    // themselves.
    if (!std::regex_match(line, m, kLine)) {
      // ADD_FAILURE does not leave the function, so every broken line is reported and the good
      // ones are still returned.
      ADD_FAILURE() << "not a whole log line: " << line;
      continue;
    }
    events.push_back({m[1], m[2], m[3], m[4]});
  }
  return events;
}

std::vector<std::string> EventsOf(const std::vector<Event>& events, const std::string& caller) {
  std::vector<std::string> names;
  for (const Event& e : events) {
    if (e.caller == caller) names.push_back(e.event);
  }
  return names;
}

// Gives the first match, as a pointer into `events`: it holds as long as that vector lives
// unchanged.
const Event* Find(const std::vector<Event>& events, const std::string& caller,
                  const std::string& event) {
  for (const Event& e : events) {
    if (e.caller == caller && e.event == event) return &e;
  }
  return nullptr;
}

std::string RunPages(const std::string& log) {
  // The shell sees the path in single quotes, so the path itself must hold none. Standard error
  // joins the output so that a failed run shows its message.
  std::string command = std::string(PARLEYBOX_BINARY) + " --pages --log='" + log + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  for (size_t n; out && (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  if (out) {
    // pclose gives the wait status, which is 0 just when the command exited with 0.
    EXPECT_EQ(pclose(out), 0) << text;
  }
  return text;
}

// From the title to the main menu, then a page with the reason, up to its prompt.
void PageTheSysop(DoorRig& rig, const std::string& reason) {
  // ASSERT_TRUE returns from the function it stands in, so this helper must stay void, and a
  // failure here ends the helper but not the test that called it.
  ASSERT_TRUE(rig.WaitForPausePrompt(kLongWait)) << rig.Describe();
  rig.CallerTypes("\r");
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("c");
  ASSERT_TRUE(rig.WaitForCaller("[*>>")) << rig.Describe();
  rig.CallerTypes(reason + "\r");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
}

void AnswerThePromptAndQuit(DoorRig& rig) {
  rig.CallerTypes(" ");
  // The prompt has to be gone before "q" is typed, or the prompt could take the key meant for the
  // menu.
  ASSERT_TRUE(rig.WaitUntil([&] { return !rig.caller.Contains("Press a Key!"); }))
      << rig.Describe();
  ASSERT_TRUE(rig.WaitForCaller("Quit to")) << rig.Describe();
  rig.CallerTypes("q");
  EXPECT_EQ(rig.WaitForExit(kLongWait), 0) << rig.Describe();
}

TEST_F(Scenario, APageAnsweredAndOneNotGiveTheirLinesInOrderAndPagesListsBoth) {
  const std::string log = rig.Dir() + "/door.log";
  StartCall("Ada Lovelace", 10, true, kStraightToThePrompt, {"--log=" + log});
  PageTheSysop(rig, "Printer on fire");
  rig.SysopPressesF(10);
  ASSERT_TRUE(rig.WaitForCaller("[ Chat Mode ]", kLongWait)) << rig.Describe();
  rig.SysopTypes("\x1b");
  ASSERT_TRUE(rig.WaitForCaller("Press a Key!", kLongWait)) << rig.Describe();
  AnswerThePromptAndQuit(rig);

  DoorRig second;
  // The second call has a rig and directory of its own but appends to the first rig's log.
  StartCallOn(second, "Bob Baker", 10, true, kStraightToThePrompt, {"--log=" + log});
  PageTheSysop(second, "Anyone home?");
  AnswerThePromptAndQuit(second);
  CheckAfterCall(second, {}, true, true);

  std::vector<Event> events = ReadEvents(log);
  EXPECT_EQ(
      EventsOf(events, "\"Ada Lovelace\""),
      (std::vector<std::string>{"call-start", "page", "page-answered", "chat-end", "call-end"}));
  EXPECT_EQ(EventsOf(events, "\"Bob Baker\""),
            (std::vector<std::string>{"call-start", "page", "page-not-answered", "call-end"}));
  // Five events of the answered call and four of the other make nine.
  EXPECT_EQ(events.size(), 9u) << "nothing else was logged";
  const Event* start = Find(events, "\"Ada Lovelace\"", "call-start");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(
      std::regex_match(start->details, std::regex(R"( line="COM1 /dev/pts/\d+" rate=2400)")))
      << start->details;
  EXPECT_EQ(Find(events, "\"Ada Lovelace\"", "page")->details,
            " reason=\"Printer on fire\" notify=off");
  EXPECT_TRUE(std::regex_match(Find(events, "\"Ada Lovelace\"", "page-answered")->details,
                               std::regex(R"( after=\d+s)")));
  EXPECT_TRUE(std::regex_match(Find(events, "\"Bob Baker\"", "call-end")->details,
                               std::regex(R"( cause=quit exit=0 minutes=\d+)")));
  EXPECT_EQ(events[0].node, "1");

  std::vector<std::string> table;
  std::string pages = RunPages(log);
  for (size_t at = 0, end; at < pages.size(); at = end + 1) {
    end = pages.find('\n', at);
    table.push_back(pages.substr(at, end - at));
  }
  // A heading and one row for each page. The later call, Bob's, stands above Ada's, the reverse of
  // the log's order.
  ASSERT_EQ(table.size(), 3u) << pages;
  EXPECT_TRUE(table[0].starts_with("When ")) << pages;
  EXPECT_TRUE(std::regex_search(table[1], std::regex(R"(Bob Baker +no +Anyone home\?$)"))) << pages;
  EXPECT_TRUE(std::regex_search(
      table[2], std::regex(R"(Ada Lovelace +yes \(after \d+s\) +Printer on fire$)")))
      << pages;
}

TEST_F(Scenario, ACallersControlBytesNeverMakeALineOfTheirOwn) {
  const std::string log = rig.Dir() + "/door.log";
  // The BBS lets a caller's name hold an escape sequence; the reason gets ESC and LF typed in.
  StartCall("Eve \x1b[31mRed", 10, true, kStraightToThePrompt, {"--log=" + log});
  PageTheSysop(rig, "clear\x1b[2J\nnow");
  AnswerThePromptAndQuit(rig);

  std::string bytes = rig.ReadFile("door.log");
  for (char c : bytes) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative and count as a
    // control byte.
    ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << "raw control byte";
  }
  std::vector<Event> events = ReadEvents(log);
  std::vector<std::string> names;
  for (const Event& e : events) {
    // In the raw string `\x1b` is four plain characters, the escaped form expected in the log, and
    // not an ESC byte.
    EXPECT_EQ(e.caller, R"("Eve \x1b[31mRed")");
    names.push_back(e.event);
  }
  // Had the typed LF reached the log as it is, the rest of the reason would start a line that
  // ReadEvents rejects.
  EXPECT_EQ(names,
            (std::vector<std::string>{"call-start", "page", "page-not-answered", "call-end"}));
  std::string pages = RunPages(log);
  EXPECT_EQ(pages.find('\x1b'), std::string::npos) << "nothing reaches the sysop's terminal raw";
  EXPECT_NE(pages.find(R"(Eve \x1b[31mRed)"), std::string::npos) << pages;
}

// Uses two rigs of its own instead of the fixture's, since both doors must be running at the same
// time; both write to the log in a's directory.
TEST(DoorLog, TwoDoorsWritingOneLogAtOnceLeaveOnlyWholeLines) {
  constexpr int kPresses = 150;
  DoorRig a, b;
  const std::string log = a.Dir() + "/door.log";
  StartCallOn(a, "Ada Lovelace", 10, true, kStraightToThePrompt, {"--log=" + log});
  StartCallOn(b, "Bob Baker", 10, true, kStraightToThePrompt, {"--log=" + log});
  for (DoorRig* rig : {&a, &b}) {
    ASSERT_TRUE(rig->WaitForPausePrompt(kLongWait)) << rig->Describe();
    rig->CallerTypes("\r");
    ASSERT_TRUE(rig->WaitForCaller("Quit to")) << rig->Describe();
  }
  // Each F7 is a line of its own; both sysops press them as fast as the terminals take them.
  for (int i = 0; i < kPresses; ++i) {
    a.SysopPressesF(7);
    b.SysopPressesF(7);
  }
  // With 150 presses of 5 minutes the last limit is kRoomyMinutes + 750. The newline at the end
  // makes the wait below hold out until that line is complete.
  const std::string last =
      " event=time-given minutes=5 limit=" + std::to_string(kRoomyMinutes + 5 * kPresses) + "\n";
  for (DoorRig* rig : {&a, &b}) {
    const std::string name = rig == &a ? "Ada Lovelace" : "Bob Baker";
    ASSERT_TRUE(rig->WaitUntil(
        [&] { return a.ReadFile("door.log").find(name + "\"" + last) != std::string::npos; },
        kLongWait))
        << a.ReadFile("door.log");
    rig->CallerTypes("q");
    EXPECT_EQ(rig->WaitForExit(kLongWait), 0) << rig->Describe();
  }

  // The limit each caller should have so far. It goes up by 5 before each comparison, so a lost,
  // doubled or swapped line shows as a wrong limit.
  std::map<std::string, int> limits = {{"\"Ada Lovelace\"", kRoomyMinutes},
                                       {"\"Bob Baker\"", kRoomyMinutes}};
  std::map<std::string, int> given;
  for (const Event& e : ReadEvents(log)) {
    if (e.event != "time-given") continue;
    limits[e.caller] += 5;
    ++given[e.caller];
    EXPECT_EQ(e.details, " minutes=5 limit=" + std::to_string(limits[e.caller]))
        << "each caller's lines whole and in order";
  }
  EXPECT_EQ(given["\"Ada Lovelace\""], kPresses);
  EXPECT_EQ(given["\"Bob Baker\""], kPresses);
  // 150 presses plus start and end make 152 lines a caller, 304 together.
  EXPECT_EQ(ReadLines(log).size(), 2u * (kPresses + 2)) << "call start and end of each";
}

}  // namespace
}  // namespace e2e
