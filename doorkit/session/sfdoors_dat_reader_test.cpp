// SFDOORS.DAT: every field of its table, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

DoorSession ExampleSfdoors() {
  DoorSession s;
  s.userName = s.alias = "LINUS BENEDICT";
  s.baudRate = 19200;
  s.comPort = 2;
  s.timeLimit = 25;
  s.ansiEnabled = true;
  s.securityLevel = 80;
  s.errorCorrected = true;
  s.nodeNumber = 3;
  return s;  // location and phone keep their values
}

class SfdoorsDatTest : public DropFileTest {};

TEST_F(SfdoorsDatTest, ReadsEveryFieldOfItsTable) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      {"no ANSI", [](Lines& l) { l[9] = "FALSE"; }, [](DoorSession& s) { s.ansiEnabled = false; }},
      {"no error correction", [](Lines& l) { l[20] = "FALSE"; },
       [](DoorSession& s) { s.errorCorrected = false; }},
      {"no error correction never clears it", [](Lines& l) { l[20] = "FALSE"; }, nullptr, {}, true},
      {"an empty rate line: every later line is read one line late", [](Lines& l) { l[4] = ""; },
       [](DoorSession& s) {
         s.baudRate = 2;            // line 6
         s.comPort = 25;            // line 7
         s.timeLimit = 0;           // line 8
         s.ansiEnabled = false;     // line 11, "80"
         s.securityLevel = 0;       // line 12
         s.errorCorrected = false;  // line 22
         s.nodeNumber = 0;          // line 25
       }},
      {"cut short after the name", [](Lines& l) { l.resize(2); },
       [](DoorSession& s) {
         // Starts again from a default session, since the lines after the name are gone; fields
         // not set here are expected to keep their defaults.
         s = DoorSession{};
         s.userName = s.alias = "LINUS BENEDICT";
         s.timeLimit = 0;
         s.ansiEnabled = false;
         s.nodeNumber = 0;
       }},
      {"a bad port", [](Lines& l) { l[5] = "COM2"; }, nullptr,
       "■ ERROR reading from file: |SFDOORS.DAT!"},
  };
  RunCases(ReadSfdoorsDat, "sfdoors.dat", "sfdoors.dat", ExampleSfdoors(), cases);
}

TEST_F(SfdoorsDatTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadSfdoorsDat, {"SFDOORS.DAT"}, "sfdoors.dat", "SFDOORS.DAT not found!");
}

}  // namespace
}  // namespace doorkit::testing
