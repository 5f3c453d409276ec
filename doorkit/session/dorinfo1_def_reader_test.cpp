// DORINFO1.DEF: every field of its table, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

// The session expected from the example file, with each field that the layout fills set here.
DoorSession ExampleDorinfo() {
  DoorSession s;
  s.comPort = 1;
  s.baudRate = 38400;
  s.userName = "GRACE HOPPER";
  s.alias = "GRACE HOPPER";
  s.location = "ARLINGTON, VA";
  s.ansiEnabled = true;
  s.securityLevel = 90;
  s.timeLimit = 45;
  return s;  // phone, node and error correction keep their values
}

class Dorinfo1DefTest : public DropFileTest {};

// LastName puts a blank between the two names even when the last one is empty, hence "GRACE " with
// its trailing blank. No row of the layout names `errorCorrected`, so a read leaves it as it was.
TEST_F(Dorinfo1DefTest, ReadsEveryFieldOfItsTable) {
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      {"the rate alone on its line", [](Lines& l) { l[4] = "2400"; },
       [](DoorSession& s) { s.baudRate = 2400; }},
      {"an empty last name leaves a trailing blank", [](Lines& l) { l[7] = ""; },
       [](DoorSession& s) { s.userName = s.alias = "GRACE "; }},
      {"no graphics", [](Lines& l) { l[9] = "0"; }, [](DoorSession& s) { s.ansiEnabled = false; }},
      {"error correction is never touched", nullptr, nullptr, {}, true},
      {"cut short after the last name", [](Lines& l) { l.resize(8); },
       [](DoorSession& s) {
         s.location = "";
         s.ansiEnabled = false;
         s.securityLevel = 0;
         s.timeLimit = 0;
       }},
      {"a rate directly followed by a comma", [](Lines& l) { l[4] = "2400,N,8,1"; }, nullptr,
       "■ ERROR reading from file: |DORINFO1.DEF"},
      {"a security level that is a word", [](Lines& l) { l[10] = "high"; }, nullptr,
       "■ ERROR reading from file: |DORINFO1.DEF"},
  };
  RunCases(ReadDorinfo1Def, "dorinfo1.def", "dorinfo1.def", ExampleDorinfo(), cases);
}

TEST_F(Dorinfo1DefTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadDorinfo1Def, {"DORINFO1.DEF"}, "dorinfo1.def", "DORINFO1.DEF not found!");
}

}  // namespace
}  // namespace doorkit::testing
