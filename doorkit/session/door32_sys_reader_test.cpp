// DOOR32.SYS: every line of it, the comm types, short and broken files, LF line ends, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

// What examples/door32.sys holds.
DoorSession ExampleDoor32() {
  DoorSession s;
  // Comm type 2 is a socket, so the descriptor below goes with it and the file's rate goes to
  // `baudRate`; `statedRate` is left at 0 because it serves comm type 0.
  s.commType = 2;
  s.commHandle = 5;
  s.baudRate = 38400;
  s.userName = "Grace Hopper";
  s.alias = "Amazing Grace";
  s.securityLevel = 100;
  s.timeLimit = 45;
  // True is also what a new DoorSession holds, so the case with emulation 0 is the one that shows
  // this line being read.
  s.ansiEnabled = true;
  s.nodeNumber = 3;
  return s;  // comPort 0: the line is the socket; location and phone keep their values
}

class Door32SysTest : public DropFileTest {};

TEST_F(Door32SysTest, ReadsEveryLine) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      {"a local session has rate 0, and a rate that is not a number is not refused",
       [](Lines& l) {
         l[0] = "0";
         l[1] = "-1";
         l[2] = "not a rate";
       },
       [](DoorSession& s) {
         s.commType = 0;
         s.commHandle = -1;
         s.baudRate = 0;
       }},
      {"a local session keeps its rate for a line option that makes it remote",
       [](Lines& l) { l[0] = "0"; },
       [](DoorSession& s) {
         s.commType = 0;
         s.baudRate = 0;
         // The 38400 of the file moves here instead of being lost, while `baudRate` has to be 0
         // for LocalMode to hold.
         s.statedRate = 38400;
       }},
      {"a serial line", [](Lines& l) { l[0] = "1"; }, [](DoorSession& s) { s.commType = 1; }},
      {"a socket handed over by port, not by descriptor", [](Lines& l) { l[1] = "-1"; },
       [](DoorSession& s) { s.commHandle = -1; }},
      {"a remote line with rate 0 stays remote", [](Lines& l) { l[2] = "0"; },
       [](DoorSession& s) { s.baudRate = 115200; }},
      {"emulation 0 is plain ASCII", [](Lines& l) { l[9] = "0"; },
       [](DoorSession& s) { s.ansiEnabled = false; }},
      {"AVATAR, RIP and max graphics take ANSI", [](Lines& l) { l[9] = "4"; }, nullptr},
      {"cut short after the rate", [](Lines& l) { l.resize(3); },
       [](DoorSession& s) {
         // Lines past the end of the file are no failure: they read as empty text and as 0. Time
         // limit and node therefore end at 0, not at the record's defaults of 60 and 1.
         s.userName = "";
         s.alias = "";
         s.securityLevel = 0;
         s.timeLimit = 0;
         s.ansiEnabled = false;
         s.nodeNumber = 0;
       }},
      {"a comm type the door cannot take over", [](Lines& l) { l[0] = "3"; }, nullptr,
       "■ ERROR reading from file: |DOOR32.SYS!"},
      {"a handle that is not a number", [](Lines& l) { l[1] = "socket"; }, nullptr,
       "■ ERROR reading from file: |DOOR32.SYS!"},
      {"a bad emulation", [](Lines& l) { l[9] = "ANSI"; }, nullptr,
       "■ ERROR reading from file: |DOOR32.SYS!"},
  };
  RunCases(ReadDoor32Sys, "door32.sys", "door32.sys", ExampleDoor32(), cases);
}

TEST_F(Door32SysTest, LfLineEndsReadTheSame) {
  ScratchDir dir;
  std::string bytes;
  for (const std::string& text : ExampleLines("door32.sys")) bytes += text + "\n";
  dir.Write("DOOR32.SYS", bytes);
  EXPECT_EQ(ReadDropFile(ReadDoor32Sys, dir.path()), "");
  DoorSession expected = ExampleDoor32();
  // DoorSession compares all of its fields, so the scratch directory has to be in the expected
  // record too. It ends in a backslash because file names are appended to it directly.
  expected.dropFilePath = dir.path() + "\\";
  EXPECT_EQ(Session(), expected);
}

TEST_F(Door32SysTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadDoor32Sys, {"DOOR32.SYS"}, "door32.sys", "DOOR32.SYS not found!");
}

}  // namespace
}  // namespace doorkit::testing
