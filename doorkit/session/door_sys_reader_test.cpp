// DOOR.SYS: every field of its table, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

// What examples/door.sys holds.
DoorSession ExampleDoorSys() {
  DoorSession s;
  s.comPort = 0;
  s.baudRate = 0;
  s.nodeNumber = 1;
  s.userName = "Ada Lovelace";
  s.location = "London, England";
  s.phoneNumber = "020 7946 0000";
  s.securityLevel = 110;
  s.timeLimit = 60;
  s.ansiEnabled = true;
  s.alias = "Countess";
  s.errorCorrected = true;
  return s;
}

using Lines = std::vector<std::string>;

class DoorSysTest : public DropFileTest {};

TEST_F(DoorSysTest, ReadsEveryFieldOfItsTable) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      {"a port reads the rate of line 2",
       [](Lines& l) {
         l[0] = "COM2:";
         l[1] = "38400";
       },
       [](DoorSession& s) {
         s.comPort = 2;
         s.baudRate = 38400;
       }},
      {"COM text without a colon",
       [](Lines& l) {
         l[0] = "COM4";
         l[1] = "2400";
       },
       [](DoorSession& s) {
         s.comPort = 4;
         s.baudRate = 2400;
       }},
      {"port 0 leaves line 2 unread, even when it is not a number",
       [](Lines& l) { l[1] = "not a rate"; }, nullptr},
      {"a fourth character that is no digit gives no port",
       [](Lines& l) {
         // X is no digit, so the port is 0 and the call is local. The 2400 is then skipped, and
         // the expected session stays that of the example.
         l[0] = "COMX";
         l[1] = "2400";
       },
       nullptr},
      {"graphics NG", [](Lines& l) { l[19] = "NG"; },
       [](DoorSession& s) { s.ansiEnabled = false; }},
      {"graphics in small letters", [](Lines& l) { l[19] = "gr"; },
       [](DoorSession& s) { s.ansiEnabled = false; }},
      {"no error correction leaves the field false", [](Lines& l) { l[37] = "N"; },
       [](DoorSession& s) { s.errorCorrected = false; }},
      {"no error correction never clears it", [](Lines& l) { l[37] = "N"; }, nullptr, {}, true},
      {"an empty number line takes the next line's number, so later numbers land on text",
       [](Lines& l) {
         l[3] = "";
         l[4] = "3";
       },
       nullptr, "■ ERROR: Could not read from file: |DOOR.SYS"},
      {"an empty number line read one line late",
       [](Lines& l) {
         l[14] = "";  // security level
         l[15] = "77";
         // Without this edit the shifted time limit would meet GR, which is not a number, and the
         // case would end in the read error.
         l[19] = "5";   // now the time limit
         l[20] = "GR";  // now the graphics
       },
       [](DoorSession& s) {
         s.securityLevel = 77;
         s.timeLimit = 5;
         s.alias = "00:00";  // line 37; line 39 is "Y" as well
       }},
      {"cut short after line 12", [](Lines& l) { l.resize(12); },
       [](DoorSession& s) {
         s.securityLevel = 0;
         s.timeLimit = 0;
         s.ansiEnabled = false;
         s.alias = "";
         s.errorCorrected = false;
       }},
      {"empty file", [](Lines& l) { l.clear(); },
       [](DoorSession& s) {
         s = DoorSession{};
         // The end of the file gives 0 for numbers, which replaces the default node 1 and time
         // limit 60. Empty text is not GR, so the ANSI flag turns false although its default is
         // true.
         s.nodeNumber = 0;
         s.timeLimit = 0;
         s.ansiEnabled = false;
       }},
      {"a name longer than 255 bytes is cut", [](Lines& l) { l[9] = std::string(300, 'n'); },
       [](DoorSession& s) { s.userName = std::string(255, 'n'); }},
      {"a bad number", [](Lines& l) { l[14] = "high"; }, nullptr,
       "■ ERROR: Could not read from file: |DOOR.SYS"},
      {"a bad rate",
       [](Lines& l) {
         l[0] = "COM1:";
         l[1] = "2400,N,8,1";
       },
       nullptr, "■ ERROR: Could not read from file: |DOOR.SYS"},
  };
  RunCases(ReadDoorSys, "door.sys", "door.sys", ExampleDoorSys(), cases);
}

TEST_F(DoorSysTest, LfLineEndsReadExactlyLikeCrLf) {
  ScratchDir crlf, lf;
  std::string bytes = FileBytes(ExamplesDir() + "/door.sys");
  crlf.Write("door.sys", bytes);
  std::string unix_bytes;
  for (char c : bytes) {
    if (c != '\r') unix_bytes += c;
  }
  lf.Write("door.sys", unix_bytes);
  ASSERT_EQ(ReadDropFile(ReadDoorSys, crlf.path()), "");
  DoorSession fromCrLf = Session();
  // A reader starts from a copy of the current session, so values left by the first read could
  // hide a line that the second one misses.
  Session() = DoorSession{};
  ASSERT_EQ(ReadDropFile(ReadDoorSys, lf.path()), "");
  // The two scratch directories differ by design, so the path is made equal before the whole
  // records are compared.
  fromCrLf.dropFilePath = Session().dropFilePath;
  EXPECT_EQ(Session(), fromCrLf);
  EXPECT_EQ(Session().alias, "Countess");
}

TEST_F(DoorSysTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadDoorSys, {"DOOR.SYS"}, "door.sys", "DOOR.SYS not found!");
}

}  // namespace
}  // namespace doorkit::testing
