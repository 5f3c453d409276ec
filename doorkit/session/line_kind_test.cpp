// The kind of the caller's line from the options and the drop file, and the conflicts.
#include "doorkit/session/line_kind.hpp"

#include <gtest/gtest.h>

#include "doorkit/text.hpp"

namespace doorkit {
namespace {

// Checks how the options, the drop file's port, comm type and handle, and a local logon combine
// into one chosen line, which choices are refused with a message, and how a line is worded.
// Command lines go through the real parser, and the session is filled in by hand. The helper gives
// an unused descriptor or connect value the defaults of ChosenLine, so comparing whole lines also
// catches a value left in a field that the kind does not use.
ChosenLine Line(LineKind kind, int16_t com, int fd = -1, std::string connect = "") {
  return {kind, com, fd, std::move(connect)};
}

// Some rows give a lower-ranked source a usable value as well, as with --socket=3 over handle 5,
// so that only the order of the choice decides the result.
TEST(LineKind, OptionsFirstThenDoor32ThenTheComPort) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // A comm type below 0 lets the COM port count; type 0 gives no line, even with handle 9.
    int16_t comPort, commType;
    int32_t handle;
    bool localLogon;
    ChosenLine line;
  };
  const std::vector<Case> cases = {
      {"COM2 of the drop file", {}, 2, -1, -1, false, Line(LineKind::kCom, 2)},
      {"no port", {}, 0, -1, -1, false, Line(LineKind::kNone, 0)},
      {"stdio keeps the drop file's port number",
       {"--stdio"},
       3,
       -1,
       -1,
       false,
       Line(LineKind::kStdio, 3)},
      {"an inherited socket", {"--socket=7"}, 1, -1, -1, false, Line(LineKind::kSocket, 1, 7)},
      {"a port to connect to",
       {"--connect=2323"},
       0,
       -1,
       -1,
       false,
       Line(LineKind::kConnect, 1, -1, "2323")},
      {"DOOR32 socket", {}, 0, 2, 5, false, Line(LineKind::kSocket, 1, 5)},
      {"DOOR32 serial", {}, 0, 1, 4, false, Line(LineKind::kInheritedSerial, 1, 4)},
      {"DOOR32 local", {}, 0, 0, 9, false, Line(LineKind::kNone, 0)},
      {"--connect with the DOOR32 handle -1",
       {"--connect=bbs:23"},
       0,
       2,
       -1,
       false,
       Line(LineKind::kConnect, 1, -1, "bbs:23")},
      {"--socket over the DOOR32 handle",
       {"--socket=3"},
       0,
       2,
       5,
       false,
       Line(LineKind::kSocket, 1, 3)},
      {"a local logon opens nothing", {"--socket=3"}, 1, 2, 5, true, Line(LineKind::kNone, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine cl = ParseCommandLine(c.options);
    ASSERT_EQ(cl.error, "");
    DoorSession s;
    s.comPort = c.comPort;
    s.commType = c.commType;
    s.commHandle = c.handle;
    Text problem;
    EXPECT_EQ(ChooseCallerLine(cl, s, c.localLogon, &problem), c.line);
    // The message must stay empty in the rows without a line too: having no line is a valid
    // choice, not a refused one.
    EXPECT_EQ(problem, "");
  }
}

TEST(LineKind, ChoicesThatCannotBeMade) {
  DoorSession s;
  Text problem;
  ChooseCallerLine(ParseCommandLine({"--stdio", "--connect=23"}), s, false, &problem);
  EXPECT_EQ(problem,
            "■ ERROR: Only one of --stdio, --socket and --connect can name the caller's line!"_cp);
  // ChooseCallerLine writes the text only when it refuses, so the first message would still be
  // here if the second call accepted.
  problem.clear();
  s.commType = 2;
  s.commHandle = -1;
  ChooseCallerLine(ParseCommandLine({}), s, false, &problem);
  EXPECT_EQ(problem,
            "■ ERROR: DOOR32.SYS gives the caller's line no handle; start the door with "
            "--connect=PORT or --socket=FD!"_cp);
}

TEST(LineKind, NamesTheLineInMessagesAndInTheLog) {
  // The option replaces the path of COM2 alone, so the row for COM1 still expects its default
  // device.
  CommandLine cl = ParseCommandLine({"--com2=/dev/ttyUSB0"});
  struct Case {
    ChosenLine line;
    const char* description;
    const char* name;
  };
  const Case cases[] = {
      {Line(LineKind::kCom, 2), "COM2 (/dev/ttyUSB0)", "COM2 /dev/ttyUSB0"},
      {Line(LineKind::kCom, 1), "COM1 (/dev/ttyS0)", "COM1 /dev/ttyS0"},
      {Line(LineKind::kStdio, 1), "the caller's line on standard input and output", "stdio"},
      {Line(LineKind::kSocket, 1, 5), "the caller's line on socket descriptor 5", "socket 5"},
      {Line(LineKind::kConnect, 1, -1, "2323"), "the caller's line at 2323", "connect 2323"},
      // What the sysop gave is shown as given, whatever it holds.
      {Line(LineKind::kConnect, 1, -1, "{fd}:{com}"), "the caller's line at {fd}:{com}",
       "connect {fd}:{com}"},
      {Line(LineKind::kInheritedSerial, 1, 4), "the caller's line on serial descriptor 4",
       "serial 4"},
      {Line(LineKind::kNone, 0), "no line", "local"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeLine(c.line, cl), c.description);
    EXPECT_EQ(LineName(c.line, cl), c.name);
  }
}

}  // namespace
}  // namespace doorkit
