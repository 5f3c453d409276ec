// CALLINFO.BBS: every field of its table, the rate codes, short and broken files, the look-up.
#include <gtest/gtest.h>

#include "doorkit/session/drop_file_readers.hpp"
#include "test_support/session_fixture.hpp"

namespace doorkit::testing {
namespace {

using Lines = std::vector<std::string>;

// Reads an example CALLINFO.BBS, mostly with one line changed per case, and compares the whole
// session with the expected one. ExampleCallinfo gives the session for the unchanged file. A case
// then carries one function that edits the file's lines and one that edits the expected session,
// and RunCases applies both; a null function leaves its side as the example has it.
DoorSession ExampleCallinfo() {
  DoorSession s;
  s.userName = s.alias = "ALAN TURING";
  s.baudRate = 9600;
  s.location = "WILMSLOW";
  s.securityLevel = 50;
  s.timeLimit = 30;
  s.ansiEnabled = true;
  s.phoneNumber = "0625 555 0100";
  s.comPort = 2;
  s.errorCorrected = true;
  s.nodeNumber = 2;
  return s;
}

DropFileCase RateCode(const char* name, std::string code, int32_t rate) {
  return {name, [code](Lines& l) { l[1] = code; }, [rate](DoorSession& s) { s.baudRate = rate; }};
}

class CallinfoBbsTest : public DropFileTest {};

TEST_F(CallinfoBbsTest, ReadsEveryFieldOfItsTable) {
  // The reader builds a new session each time, so code 6, which sets no rate, gives the default 0
  // and not the example's 9600. Text that is no number becomes code 0, which means 2400.
  const std::vector<DropFileCase> cases = {
      {"the example", nullptr, nullptr},
      RateCode("code 0", "0", 2400),
      RateCode("code 1", "1", 300),
      RateCode("code 2", "2", 1200),
      RateCode("code 4", "4", 19200),
      RateCode("code 5 is a local call", "5", 0),
      RateCode("code 6 leaves the rate at its default", "6", 0),
      RateCode("leading blanks are allowed", "  4", 19200),
      RateCode("a trailing blank makes it code 0", "4 ", 2400),
      RateCode("a word is code 0", "fast", 2400),
      {"Normal Connection leaves error correction as it was",
       [](Lines& l) { l[32] = "Normal Connection"; },
       [](DoorSession& s) { s.errorCorrected = false; }},
      {"an empty connection line counts as error-correcting", [](Lines& l) { l[32] = ""; },
       nullptr},
      {"colour in small letters is no colour", [](Lines& l) { l[5] = "color"; },
       [](DoorSession& s) { s.ansiEnabled = false; }},
      {"a port line too short", [](Lines& l) { l[28] = "CO"; },
       [](DoorSession& s) { s.comPort = 0; }},
      {"cut short after line 17", [](Lines& l) { l.resize(17); },
       [](DoorSession& s) {
         s.comPort = 0;
         s.nodeNumber = 0;  // an empty connection line also sets error correction
       }},
      {"a bad security level", [](Lines& l) { l[3] = "5O"; }, nullptr,
       "■ ERROR reading from file: |CALLINFO.BBS!"},
  };
  RunCases(ReadCallinfoBbs, "callinfo.bbs", "callinfo.bbs", ExampleCallinfo(), cases);
}

TEST_F(CallinfoBbsTest, FindsTheFileOrReportsItMissing) {
  CheckLookup(ReadCallinfoBbs, {"CallInfo.BBS"}, "callinfo.bbs", "CALLINFO.BBS not found!");
}

}  // namespace
}  // namespace doorkit::testing
