// TRIBBS.SYS: every field of its table, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

// The session expected from the unedited example file; the cases below state their results as
// changes to it.
DoorSession ExampleTribbs() {
  DoorSession s;
  s.userName = "Margaret Hamilton";
  s.securityLevel = 100;
  s.ansiEnabled = true;
  s.timeLimit = 55;
  s.nodeNumber = 2;
  s.comPort = 1;
  s.baudRate = 57600;
  s.errorCorrected = true;
  s.alias = "Maggie";
  return s;  // location and phone keep their values
}

class TribbsSysTest : public DropFileTest {};

TEST_F(TribbsSysTest, ReadsEveryFieldOfItsTable) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      {"no ANSI in small letters", [](Lines& l) { l[5] = "y"; },
       [](DoorSession& s) { s.ansiEnabled = false; }},
      {"no error correction", [](Lines& l) { l[15] = "N"; },
       [](DoorSession& s) { s.errorCorrected = false; }},
      {"no error correction never clears it", [](Lines& l) { l[15] = "N"; }, nullptr, {}, true},
      {"cut short after the node", [](Lines& l) { l.resize(11); },
       [](DoorSession& s) {
         s.comPort = 0;
         s.baudRate = 0;
         s.errorCorrected = false;
         s.alias = "";
       }},
      {"a bad rate", [](Lines& l) { l[12] = "57600bps"; }, nullptr,
       "■ ERROR reading from file: |TRIBBS.SYS!"},
  };
  RunCases(ReadTribbsSys, "tribbs.sys", "tribbs.sys", ExampleTribbs(), cases);
}

TEST_F(TribbsSysTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadTribbsSys, {"TRIBBS.SYS"}, "tribbs.sys", "TRIBBS.SYS not found!");
}

}  // namespace
}  // namespace doorkit::testing
